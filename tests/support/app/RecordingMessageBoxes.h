#pragma once

#include "app/MessageBoxFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// A message-box factory that shows nothing: it records every box (text, buttons, shown, destroyed)
// and lets the test answer the newest one. The answer reaches the result listeners at once, as the
// posted message would. Main thread only.
class RecordingMessageBoxes final : public MessageBoxFactory {
public:
    struct Record {
        std::u16string text;
        int32_t flags { 0 };
        bool shown { false };
        bool destroyed { false };
        std::vector<std::unique_ptr<MessageBoxListener>> listeners;
    };

    std::unique_ptr<MessageBoxBase> create(ruvo::imagecompo::Component*, const std::u16string& text,
        int32_t flags) override
    {
        if (refuse)
            return nullptr;
        auto record = std::make_shared<Record>();
        record->text = text;
        record->flags = flags;
        boxes.push_back(record);
        return std::make_unique<Box>(record);
    }
    std::unique_ptr<MessageBoxBase> create(const std::u16string& text, int32_t flags) override
    {
        return create(nullptr, text, flags);
    }

    // Delivers the answer (OK 1, Yes 2, No 3) of the newest box to its listeners; false when there is
    // no box or it was destroyed.
    bool answer(int32_t result)
    {
        if (boxes.empty() || boxes.back()->destroyed)
            return false;
        std::vector<std::unique_ptr<MessageBoxListener>> listeners;
        for (const auto& listener : boxes.back()->listeners)
            listeners.push_back(listener->clone());
        for (const auto& listener : listeners)
            listener->invoke(MessageBoxEvent { 0, result });
        return true;
    }

    // The texts of the boxes made so far, oldest first.
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> all;
        for (const auto& box : boxes)
            all.push_back(box->text);
        return all;
    }

    // No box is made while set.
    bool refuse { false };
    std::vector<std::shared_ptr<Record>> boxes;

private:
    class Box final : public MessageBoxBase {
    public:
        explicit Box(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
        ~Box() override { m_record->destroyed = true; }
        void show() override { m_record->shown = true; }
        void addResultListener(const MessageBoxListener& listener) override
        {
            if (!listener.hasObject())
                return;
            for (const auto& held : m_record->listeners) {
                if (held->equals(listener))
                    return;
            }
            m_record->listeners.push_back(listener.clone());
        }
        int32_t getResult() const override { return 0; }

    private:
        std::shared_ptr<Record> m_record;
    };
};

}
