/*
 * Sets up the process-wide state that widget tests rely on: the current key bindings and the
 * global style rule store. It also builds key events. useStyleSheet clears the store before
 * parsing, so each call replaces all earlier rules, while addClassRule adds to whatever is already
 * there.
 */
#include "tests/support/ui/WidgetFixtures.h"

#include "ui/KeyCommandMap.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/ParseError.h"
#include "ui/lsty/StyleSheetParser.h"

#include <stdexcept>

namespace ruvo::qiv::test {

void useDefaultKeys()
{
    // The default bindings are built before they are made current.
    KeyCommandMap::initDefaultBindings();
    KeyCommandMap::setCurrent(KeyCommandMap::getDefault());
}

imagecompo::KeyEvent keyEvent(int keyCode, bool pressed, int modifiers)
{
    imagecompo::KeyEvent event;
    event.kind = pressed ? imagecompo::KeyEvent::Pressed : imagecompo::KeyEvent::Released;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    return event;
}

void addClassRule(const std::string& styleClass, const PropertyMap& properties)
{
    Selector selector;
    // The selector has only a class part; its first two parts are left empty.
    selector.addSimpleSelector({ "", "", styleClass });
    StyleRuleStore::instance().addRule(selector, properties);
}

void useStyleSheet(std::string_view sheet)
{
    StyleRuleStore& store = StyleRuleStore::instance();
    store.clear();
    StyleSheetObjectFactory factory(nullptr);
    lsty::ParseResult result;
    if (!lsty::parseStyleSheet(&result, sheet, store, factory))
        throw std::runtime_error("style sheet: " + result.message + " at " + std::to_string(result.line) + ":"
            + std::to_string(result.column));
}

}
