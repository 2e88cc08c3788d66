// The animation controls: selection among the loaded animations, pause, key-frame steps
// and playback speed.
#include "app/animation_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "smd/smd_model.h"

static const int kMaxSpeedExponent = 6;  // 64 times faster or slower at most

// a mod n in 0 .. n-1, for a negative a too.
static int Wrap(int a, int n) { return ((a % n) + n) % n; }

void AnimationControls::Select(const SmdModel* model, int step)
{
    if (model == nullptr || model->animationCount == 0) {
        return;
    }
    animationIndex = Wrap(animationIndex + step, model->animationCount);
    posePending = paused;
    time = 0.0;
}

void AnimationControls::TogglePause()
{
    paused = !paused;
    posePending = false;
}

void AnimationControls::StepKeyFrame(SmdModel* model, int step, float fps)
{
    if (!paused || model == nullptr || animationIndex >= model->animationCount) {
        return;
    }
    SmdAnimation* animation = &model->animations[animationIndex];
    const int frameCount = animation->frameCount;
    if (frameCount == 0) {
        return;
    }
    if (realTime) {
        // The clock moves to the nearest key frame after (or before) the one shown.
        const int loop = std::max(frameCount - 1, 1);
        const double shown = std::fmod(time * fps, static_cast<double>(loop));
        const int from = static_cast<int>(step > 0 ? std::floor(shown + 1e-6) : std::ceil(shown - 1e-6));
        time = Wrap(from + step, loop) / static_cast<double>(fps);
        return;
    }
    // The held pose becomes exactly the new key frame (blend 0), ready to play on from it.
    animation->currentFrame = Wrap(animation->currentFrame + step, frameCount);
    animation->nextFrame = Wrap(animation->currentFrame + 1, frameCount);
    animation->blend = 0.0f;
    posePending = true;
}

void AnimationControls::ChangeSpeed(int step)
{
    speedExponent += step;
    if (speedExponent > kMaxSpeedExponent) {
        speedExponent = kMaxSpeedExponent;
    } else if (speedExponent < -kMaxSpeedExponent) {
        speedExponent = -kMaxSpeedExponent;
    }
}

double AnimationControls::LoopTime(int frameCount, float fps) const
{
    const double loopSeconds = std::max(frameCount - 1, 1) / static_cast<double>(fps);
    const double into = std::fmod(time, loopSeconds);
    return into < 0.0 ? into + loopSeconds : into;
}

void AnimationControls::Advance(double seconds)
{
    if (!paused) {
        time += std::ldexp(seconds, speedExponent);
    }
}

void AnimationControls::PoseAtTime(SmdAnimation* animation, float fps) const
{
    const int frameCount = animation->frameCount;
    if (frameCount < 2) {
        animation->currentFrame = 0;
        animation->nextFrame = 0;
        animation->blend = 0.0f;
        return;
    }
    const double loop = frameCount - 1;
    double position = std::fmod(time * fps, loop);
    if (position < 0.0) {
        position += loop;
    }
    const int current = std::min(static_cast<int>(position), frameCount - 2);
    animation->currentFrame = current;
    animation->nextFrame = current + 1;
    animation->blend = static_cast<float>(position - current);
}

AnimationStep AnimationControls::NextStep(const SmdModel* model, float baseSpeed)
{
    // A model without animations is drawn in its bind pose.
    if (model->animationCount == 0) {
        return AnimationStep{-1, 0, 0.0f};
    }
    // A model with fewer animations than before plays its first one.
    if (animationIndex >= model->animationCount) {
        animationIndex = 0;
    }
    const int endFrame = model->animations[animationIndex].frameCount;
    if (!paused) {
        // Scaling by a power of two is exact: at the base speed the step is baseSpeed itself.
        return AnimationStep{animationIndex, endFrame, std::ldexp(baseSpeed, speedExponent)};
    }
    if (posePending) {
        // A step of speed 0 poses the held frame and leaves the animation where it is.
        posePending = false;
        return AnimationStep{animationIndex, endFrame, 0.0f};
    }
    return AnimationStep{-1, endFrame, 0.0f};
}

void AnimationControls::Describe(const SmdModel* model, float fps, char* text, size_t size) const
{
    if (model == nullptr || animationIndex >= model->animationCount) {
        std::snprintf(text, size, "[ANIMATION] none");
        return;
    }
    const SmdAnimation& animation = model->animations[animationIndex];
    const double factor = std::ldexp(1.0, speedExponent);
    if (realTime) {
        std::snprintf(text, size, "[ANIMATION] %s %d/%d [FRAME] %d/%d [FPS] %g [TIME] %.2fs [SPEED] x%g%s",
                      animation.name, animationIndex + 1, model->animationCount, animation.currentFrame + 1,
                      animation.frameCount, static_cast<double>(fps), LoopTime(animation.frameCount, fps), factor,
                      paused ? " PAUSED" : "");
        return;
    }
    std::snprintf(text, size, "[ANIMATION] %s %d/%d [FRAME] %d/%d [SPEED] x%g%s", animation.name, animationIndex + 1,
                  model->animationCount, animation.currentFrame + 1, animation.frameCount, factor,
                  paused ? " PAUSED" : "");
}
