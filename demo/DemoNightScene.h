#pragma once

#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <functional>

// The demo's night scene and picture album, written into the game's code where the demo's source
// places them. Their media resources are declared on first use (after every resource declared
// before), so they never shift the indices of the demo's other resources.
namespace demo {

// A short dream of the garden at night: fireflies flying along keyframes, paper lanterns hanging
// in 3D and swaying while a camera pans slowly, a turning lantern box (a 3D mesh) and the chapter's
// caption in a text layer; then a shooting star, and back to the day picture with every layer of the
// scene gone. Uses the message window as the demo has set it up; `beforeLine` writes what each
// line passes before its text (the story's read marks, the end of the voice before).
void playNightScene(tyr::test::CommandAssembler& c, tyr::test::ScenarioBuilder& game,
    const std::function<void(tyr::test::CommandAssembler&)>& beforeLine = {});

// The picture album: declares the demo's five pictures (each unlocked once the game has shown it),
// opens the album on them and, when the player closes it, continues at `back`.
void openAlbum(tyr::test::CommandAssembler& c, tyr::test::ScenarioBuilder& game, tyr::test::CommandAssembler::Label back);

}
