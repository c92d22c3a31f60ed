#pragma once

#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/core/TempDir.h"

#include <memory>
#include <string>

namespace tyr::test {

// A summarizer of a fixed item.
class FixedSummarizer final : public ContextSummarizer {
public:
    FixedSummarizer(std::string name, ContextSummaryItemPtr item) : m_name(std::move(name)), item(std::move(item)) {}
    const std::string& getName() const override { return m_name; }
    ContextSummaryItemPtr createItem() override { return item; }

private:
    std::string m_name;

public:
    ContextSummaryItemPtr item;
};

// A context manager saving into a temporary folder, with one game holder, the summaries "date"
// (a fixed clock), "chapter", "textarea", "comment" and "thumbnail" (a 147 x 110 picture), and a
// save/load proxy with saving and loading switched on.
class ContextFixture {
public:
    ContextFixture();
    ~ContextFixture();

    // Saves the current state (holder value, chapter, message) into a file; true on success.
    bool saveAs(const std::u16string& path, int32_t value, const std::u16string& chapter,
        const std::u16string& message, const std::u16string& comment, int64_t time);
    bool saveSlot(int32_t slot, int32_t value, const std::u16string& chapter, const std::u16string& comment = u"",
        int64_t time = 1700000000);

    testsupport::TempDir dir;
    std::shared_ptr<ContextManager> manager = std::make_shared<ContextManager>();
    ValueHolder holder { "VALU" };
    ContextSummarizerDate date;
    ContextSummarizerChapter chapter;
    ContextSummarizerComment comment;
    FixedSummarizer textArea;
    FixedSummarizer thumbnail;
    int64_t now { 1700000000 };
    std::unique_ptr<UserSaveLoadProxy> proxy;
};

}
