#pragma once

#include "message/TextAreaBackground.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tyr::test {

// Message-window resources over a map of images by id, each named "img<id>". The map is read when
// asked, so it must outlive the resources.
inline textarealayer::TextAreaResources imageMapResources(const std::map<int32_t, std::shared_ptr<ruvo::image::Image>>& images)
{
    textarealayer::TextAreaResources r;
    r.image = [&images](int32_t id) {
        auto found = images.find(id);
        return found == images.end() ? nullptr : found->second;
    };
    r.name = [&images](int32_t id) { return images.count(id) ? "img" + std::to_string(id) : std::string(); };
    r.find = [&images](const std::string& name) {
        for (auto& [id, image] : images)
            if (name == "img" + std::to_string(id))
                return id;
        return -1;
    };
    return r;
}

}
