// The animation controls: which loaded animation plays, at what speed, and whether it is
// held on one pose. The window procedure changes them with the keys; every model draw asks
// them for the arguments of its animation step; the on-screen text describes them.
#pragma once

#include <cstddef>

struct SmdModel;

// What one model draw passes to AnimateAndDraw for the animation.
struct AnimationStep {
    int animationIndex;  // -1: no step, the pose of the last step is drawn again
    int endFrame;
    float speed;
};

class AnimationControls {
public:
    int animationIndex = 0;
    int speedExponent = 0;  // speed = the base speed times 2 to this power
    bool paused = false;
    bool posePending = false;  // paused: the next draw poses the held frame once

    // Plays the next (step 1) or previous (step -1) loaded animation, wrapping around.
    void Select(const SmdModel* model, int step);
    void TogglePause();
    // While paused, moves the held pose to the next or previous key frame, wrapping around.
    void StepKeyFrame(SmdModel* model, int step);
    // Doubles (step 1) or halves (step -1) the speed, within 1/64 and 64 times the base.
    void ChangeSpeed(int step);

    // The animation step of the next model draw. With nothing changed it is the played
    // animation over all its frames at baseSpeed.
    AnimationStep NextStep(const SmdModel* model, float baseSpeed);

    // One line of text: name, index and count, key frame and frame count, speed, pause.
    void Describe(const SmdModel* model, char* text, size_t size) const;
};
