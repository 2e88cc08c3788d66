// The animation controls: which loaded animation plays, at what speed, and whether it is
// held on one pose. The window procedure changes them with the keys; every model draw asks
// them for the arguments of its animation step; the on-screen text describes them.
#pragma once

#include <cstddef>

struct SmdModel;
struct SmdAnimation;

// What one model draw passes to AnimateAndDraw for the animation.
struct AnimationStep {
    int animationIndex;  // -1: no step, the pose of the last step is drawn again
    int endFrame;
    float speed;
};

// The default character steps its animation by a fixed amount at every model draw. A model the
// user opened plays in real time instead: its clock runs with the seconds that pass, and the
// pose of each rendered frame is the key frames at that time.
class AnimationControls {
public:
    int animationIndex = 0;
    int speedExponent = 0;  // speed = the base speed times 2 to this power
    bool paused = false;
    bool posePending = false;  // paused: the next draw poses the held frame once
    bool realTime = false;     // the played animation follows the clock
    double time = 0.0;         // real time: seconds into the played animation at its own pace

    // Plays the next (step 1) or previous (step -1) loaded animation, wrapping around.
    void Select(const SmdModel* model, int step);
    void TogglePause();
    // While paused, moves the held pose to the next or previous key frame, wrapping around; in
    // real time fps is the played animation's frame rate.
    void StepKeyFrame(SmdModel* model, int step, float fps);
    // Doubles (step 1) or halves (step -1) the speed, within 1/64 and 64 times the base.
    void ChangeSpeed(int step);

    // The animation step of the next model draw. With nothing changed it is the played
    // animation over all its frames at baseSpeed.
    AnimationStep NextStep(const SmdModel* model, float baseSpeed);

    // Real time: runs the clock on by seconds of the viewer's time, at the chosen speed.
    void Advance(double seconds);
    // Real time: the played animation's key frames and blend at the clock's time, for an
    // animation of fps key frames per second. A loop of n key frames lasts n - 1 frame times
    // (its last key frame is where the next loop starts); one key frame holds still.
    void PoseAtTime(SmdAnimation* animation, float fps) const;
    // Real time: seconds into the current loop of an animation of frameCount key frames.
    double LoopTime(int frameCount, float fps) const;

    // One line of text: name, index and count, key frame and frame count, speed, pause; in
    // real time also the frame rate fps and the clock.
    void Describe(const SmdModel* model, float fps, char* text, size_t size) const;
};
