#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::image {

class Image;

// Where delta and layered IAR entries fetch the other entries of their archive.
class IarSource {
public:
    virtual ~IarSource();
    // A new image of the entry (without attributes), or null when it cannot be loaded.
    virtual std::unique_ptr<Image> getImage(int32_t index) = 0;
};

// Entries of an archive file, opened again for every fetch.
class IarSourceFile : public IarSource {
public:
    explicit IarSourceFile(std::u16string path) : m_path(std::move(path)) {}
    std::unique_ptr<Image> getImage(int32_t index) override;

private:
    std::u16string m_path;
};

// Entries of an archive built into the program as a resource of type "IAR".
class IarSourceResource : public IarSource {
public:
    explicit IarSourceResource(std::string name) : m_name(std::move(name)) {}
    std::unique_ptr<Image> getImage(int32_t index) override;

private:
    std::string m_name;
};

// Entries of an archive in memory that the caller keeps alive.
class IarSourceMemory : public IarSource {
public:
    IarSourceMemory(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::unique_ptr<Image> getImage(int32_t index) override;

private:
    const uint8_t* m_data;
    size_t m_size;
};

}
