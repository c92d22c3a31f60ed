/*
 * Holds the album tree in memory: directories own their children through shared pointers, and free
 * functions resolve absolute slash-separated paths against a root by walking findChildDirectory
 * one segment at a time. splitPath separates the parent path from the leaf, so callers look the
 * parent up first and then add, find or remove the leaf in it.
 */
#include "album/AlbumModel.h"

namespace tyr5album::album {

std::shared_ptr<AlbumDirectory> AlbumDirectory::makeRoot()
{
    return std::make_shared<AlbumDirectory>(u"root", u"root", nullptr);
}

// Example: root owns a, and only a holds b. Here a is taken, b is queued, and a dies childless at
// the end of the pass; b goes next. An element still held elsewhere is skipped, and its other
// owner frees it later.
AlbumDirectory::~AlbumDirectory()
{
    // Directories only this one holds give up their children to the work list before they go, so
    // each of them is destroyed with no children left and nothing nests.
    std::vector<std::shared_ptr<AlbumElement>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::shared_ptr<AlbumElement> element = std::move(pending.back());
        pending.pop_back();
        if (element.use_count() != 1)
            continue;
        if (auto* directory = dynamic_cast<AlbumDirectory*>(element.get())) {
            for (auto& child : directory->m_children)
                pending.push_back(std::move(child));
            directory->m_children.clear();
        }
    }
}

std::shared_ptr<AlbumElement> AlbumDirectory::getChildAt(ptrdiff_t index) const
{
    if (index < 0 || size_t(index) >= m_children.size())
        return nullptr;
    return m_children[size_t(index)];
}

std::shared_ptr<AlbumElement> AlbumDirectory::findChild(const std::u16string& name) const
{
    for (const auto& child : m_children) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
}

std::shared_ptr<AlbumDirectory> AlbumDirectory::findChildDirectory(const std::u16string& name) const
{
    return std::dynamic_pointer_cast<AlbumDirectory>(findChild(name));
}

bool AlbumDirectory::addChild(std::shared_ptr<AlbumElement> element)
{
    if (!element || findChild(element->name()))
        return false;
    m_children.push_back(std::move(element));
    return true;
}

bool AlbumDirectory::removeChild(const std::u16string& name)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it)->name() == name) {
            m_children.erase(it);
            return true;
        }
    }
    return false;
}

bool isAbsolutePath(const std::u16string& path)
{
    return !path.empty() && path[0] == u'/';
}

std::pair<std::u16string, std::u16string> splitPath(const std::u16string& path)
{
    size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos)
        return { std::u16string(), path };
    // Example: "/a/" gives ("/a/", ""), which findDirectory resolves to a and callers take as that
    // directory itself.
    if (slash + 1 == path.size())
        return { path, std::u16string() };
    // Example: "/pic" gives ("/", "pic"), so the root is the parent.
    if (slash == 0)
        return { u"/", path.substr(1) };
    return { path.substr(0, slash), path.substr(slash + 1) };
}

std::shared_ptr<AlbumDirectory> findDirectory(const std::shared_ptr<AlbumDirectory>& root, const std::u16string& path)
{
    if (!root || !isAbsolutePath(path))
        return nullptr;
    std::shared_ptr<AlbumDirectory> current = root;
    size_t position = 1;
    // Each segment that ends in a slash must name a child directory; "/a/b" walks "a" here and
    // leaves "b" for the last step.
    for (size_t slash = path.find(u'/', position); slash != std::u16string::npos; slash = path.find(u'/', position)) {
        current = current->findChildDirectory(path.substr(position, slash - position));
        if (!current)
            return nullptr;
        position = slash + 1;
    }
    // A trailing slash, or "/" alone, leaves nothing after the last slash; "/a/" stops here at a.
    if (position == path.size())
        return current;
    return current->findChildDirectory(path.substr(position));
}

std::shared_ptr<AlbumElement> findElement(const std::shared_ptr<AlbumDirectory>& root, const std::u16string& path)
{
    // "pic" with no slash gives an empty directory path, which findDirectory rejects, so only
    // absolute paths resolve.
    auto [directoryPath, leaf] = splitPath(path);
    std::shared_ptr<AlbumDirectory> directory = findDirectory(root, directoryPath);
    if (!directory)
        return nullptr;
    return directory->findChild(leaf);
}

std::u16string joinPath(const std::u16string& directoryPath, const std::u16string& name)
{
    if (!directoryPath.empty() && directoryPath.back() == u'/')
        return directoryPath + name;
    return directoryPath + u"/" + name;
}

}
