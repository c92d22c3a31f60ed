#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ruvo::image {
class Image;
}

// The album tree: directories and pictures that the scenario declares at run time, addressed by
// absolute UTF-16 paths whose segments are separated by "/" and matched exactly ("/" is the root).
// The tree lives only in memory; nothing of it is saved.
namespace tyr5album::album {

// A picture source: a thumbnail or the picture itself.
class AlbumImage {
public:
    virtual ~AlbumImage() = default;
    // The image, or null when it cannot be made.
    virtual std::shared_ptr<ruvo::image::Image> loadImage() = 0;
};

class AlbumElement {
public:
    AlbumElement(std::u16string name, std::u16string title, std::shared_ptr<AlbumImage> thumbnail)
        : m_name(std::move(name))
        , m_title(std::move(title))
        , m_thumbnail(std::move(thumbnail))
    {
    }
    virtual ~AlbumElement() = default;

    // The path segment that addresses the element in its directory.
    const std::u16string& name() const { return m_name; }
    // The caption shown for it.
    const std::u16string& title() const { return m_title; }
    // Null when none was given.
    const std::shared_ptr<AlbumImage>& thumbnail() const { return m_thumbnail; }

private:
    std::u16string m_name;
    std::u16string m_title;
    std::shared_ptr<AlbumImage> m_thumbnail;
};

class AlbumDirectory final : public AlbumElement {
public:
    using AlbumElement::AlbumElement;
    // Frees the subtree without recursion, so that a chain of any depth cannot exhaust the stack.
    ~AlbumDirectory() override;

    // The root: a directory named "root" with the title "root" and no thumbnail.
    static std::shared_ptr<AlbumDirectory> makeRoot();

    const std::vector<std::shared_ptr<AlbumElement>>& children() const { return m_children; }
    size_t childCount() const { return m_children.size(); }
    // Null for an index out of range.
    std::shared_ptr<AlbumElement> getChildAt(ptrdiff_t index) const;
    // The first child with the name, else null.
    std::shared_ptr<AlbumElement> findChild(const std::u16string& name) const;
    // That child when it is a directory, else null.
    std::shared_ptr<AlbumDirectory> findChildDirectory(const std::u16string& name) const;
    // Appends the element unless a child of the same name exists (then false: the first one stays).
    bool addChild(std::shared_ptr<AlbumElement> element);
    // Removes the first child of the name, keeping the others' order; false when there is none.
    bool removeChild(const std::u16string& name);
    void removeAllChildren() { m_children.clear(); }

private:
    std::vector<std::shared_ptr<AlbumElement>> m_children;
};

class AlbumPicture final : public AlbumElement {
public:
    AlbumPicture(std::u16string name, std::u16string title, std::shared_ptr<AlbumImage> thumbnail,
        std::shared_ptr<AlbumImage> image)
        : AlbumElement(std::move(name), std::move(title), std::move(thumbnail))
        , m_image(std::move(image))
    {
    }

    // Null when the scenario gave no picture image.
    const std::shared_ptr<AlbumImage>& getImage() const { return m_image; }

private:
    std::shared_ptr<AlbumImage> m_image;
};

// True when the path is not empty and begins with "/".
bool isAbsolutePath(const std::u16string& path);

// Splits a path at its last "/" into (directory path, leaf): without a slash the directory path is
// empty and the leaf is the whole path; a trailing slash gives the whole path and an empty leaf;
// otherwise the directory path is everything before the last slash ("/" when that slash is the
// first character).
std::pair<std::u16string, std::u16string> splitPath(const std::u16string& path);

// The directory at an absolute path (a trailing slash is allowed), or null.
std::shared_ptr<AlbumDirectory> findDirectory(const std::shared_ptr<AlbumDirectory>& root, const std::u16string& path);

// The element of any kind at a path, or null.
std::shared_ptr<AlbumElement> findElement(const std::shared_ptr<AlbumDirectory>& root, const std::u16string& path);

// The path of a child of the directory at directoryPath: one "/" between them, none added when the
// directory's path already ends with "/".
std::u16string joinPath(const std::u16string& directoryPath, const std::u16string& name);

}
