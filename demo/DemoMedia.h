#pragma once

#include <cstdint>

// What the demo's night scene and picture album share with the media generator and the end-to-end
// test: the files the generator writes and their entries, and the ids of the scene's layers.
namespace demo::media {

// img/night.iar: the night garden and the same garden with a shooting star (800 x 600).
constexpr const char* NightFile = "img\\night.iar";
enum NightEntry : int32_t { NightGarden, ShootingStar };

// img/parts.iar: the firefly sprite, the paper lantern shown in 3D, the lantern box's paper.
constexpr const char* PartsFile = "img\\parts.iar";
enum PartEntry : int32_t { Firefly, Lantern, AndonPaper };

// img/thumbs.iar: the album's thumbnails (127 x 95), in album order.
constexpr const char* ThumbsFile = "img\\thumbs.iar";
enum AlbumPicture : int32_t { AlbumTitle, AlbumDay, AlbumDusk, AlbumNight, AlbumStar, AlbumPictureCount };

// mesh/andon.gar holds the lantern box's model as "/andon.r3m"; its material's texture is the image
// resource of this name.
constexpr const char* MeshFile = "mesh\\andon.gar";
constexpr const char* MeshEntry = "/andon.r3m";
constexpr const char* AndonTexture = "andon-paper";

// The night scene's layers (under the graph area, above the background's graph layers 0 to 99).
constexpr int32_t FirstLayer = 100;
constexpr int32_t LastLayer = 199;
constexpr int32_t AndonLayer = 105;   // the lantern box, a mesh layer
constexpr int32_t LanternLayer = 110; // paper lanterns placed in 3D: 110, 111, 112
constexpr int32_t LanternCount = 3;
constexpr int32_t CameraLayer = 120;  // drives camera 1 (the one the 3D layers look through)
constexpr int32_t Camera = 1;
constexpr int32_t FireflyLayer = 130; // fireflies: 130, 131, 132
constexpr int32_t FireflyCount = 3;
constexpr int32_t CaptionLayer = 140; // the chapter caption, a text layer

// The first firefly's flight: x goes from FireflyFromX to FireflyToX and back, FireflyLegMs each way,
// from the moment the layers appear.
constexpr double FireflyFromX = 60;
constexpr double FireflyToX = 700;
constexpr int32_t FireflyLegMs = 8000;

}
