#pragma once

#include "app/context/ContextSummary.h"
#include "scenario/ContextHolder.h"

#include <functional>
#include <memory>
#include <string>

namespace ruvo::imagecompo {
class Component;
}

namespace tyr {

// Makes one item of the summary that goes into every save file.
class ContextSummarizer {
public:
    virtual ~ContextSummarizer() = default;
    // The item's name in the summary.
    virtual const std::string& getName() const = 0;
    // The item, or null for none.
    virtual ContextSummaryItemPtr createItem() = 0;
};

// "date": the current time.
class ContextSummarizerDate final : public ContextSummarizer {
public:
    ContextSummarizerDate();
    const std::string& getName() const override;
    ContextSummaryItemPtr createItem() override;
    // The clock (default: time()); tests fix it.
    std::function<int64_t()> now;
};

// "chapter": the chapter text the scenario sets, also a game holder (its record is the text in
// UTF-16LE and a 0 unit, without tag or version).
class ContextSummarizerChapter final : public ContextSummarizer, public ContextHolder {
public:
    ContextSummarizerChapter();
    const std::string& getName() const override;
    ContextSummaryItemPtr createItem() override;
    void setChapter(std::u16string text) { m_chapter = std::move(text); }
    const std::u16string& getChapter() const { return m_chapter; }

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    std::u16string m_chapter;
};

// "comment": a comment given just before a save; the next summary takes it, then it is cleared.
class ContextSummarizerComment final : public ContextSummarizer {
public:
    ContextSummarizerComment();
    const std::string& getName() const override;
    ContextSummaryItemPtr createItem() override;
    void setComment(std::u16string text) { m_comment = std::move(text); }
    const std::u16string& getComment() const { return m_comment; }

private:
    std::u16string m_comment;
};

// "thumbnail": a small picture of the screen component and everything it shows.
class ContextSummarizerThumbnail final : public ContextSummarizer {
public:
    // The component may be null (no item then); it must outlive the summarizer.
    ContextSummarizerThumbnail(ruvo::imagecompo::Component* screen, int32_t width, int32_t height);
    const std::string& getName() const override;
    ContextSummaryItemPtr createItem() override;
    // The whole component tree painted into a picture of its size and shrunk to width x height
    // (bottom-up, rows padded to 4 bytes); null without a component or with a size of 0 or less.
    std::shared_ptr<ruvo::image::ImageBRGB> captureThumbnail();

private:
    ruvo::imagecompo::Component* m_screen;
    int32_t m_width;
    int32_t m_height;
};

// "textarea": the text the message window shows now, or an empty string when it is gone or hidden.
class ContextSummarizerTextArea final : public ContextSummarizer {
public:
    // The source gives the message window's current characters (empty when it is gone or hidden);
    // it may be empty.
    explicit ContextSummarizerTextArea(std::function<std::u16string()> text);
    const std::string& getName() const override;
    ContextSummaryItemPtr createItem() override;

private:
    std::function<std::u16string()> m_text;
};

}
