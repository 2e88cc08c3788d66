// The animation controls: selection among the loaded animations, pause, key-frame steps
// and playback speed.
#include "app/animation_controls.h"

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
}

void AnimationControls::TogglePause()
{
    paused = !paused;
    posePending = false;
}

void AnimationControls::StepKeyFrame(SmdModel* model, int step)
{
    if (!paused || model == nullptr || animationIndex >= model->animationCount) {
        return;
    }
    SmdAnimation* animation = &model->animations[animationIndex];
    const int frameCount = animation->frameCount;
    if (frameCount == 0) {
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

void AnimationControls::Describe(const SmdModel* model, char* text, size_t size) const
{
    if (model == nullptr || animationIndex >= model->animationCount) {
        std::snprintf(text, size, "[ANIMATION] none");
        return;
    }
    const SmdAnimation& animation = model->animations[animationIndex];
    const double factor = std::ldexp(1.0, speedExponent);
    std::snprintf(text, size, "[ANIMATION] %s %d/%d [FRAME] %d/%d [SPEED] x%g%s", animation.name, animationIndex + 1,
                  model->animationCount, animation.currentFrame + 1, animation.frameCount, factor,
                  paused ? " PAUSED" : "");
}
