// Poses as turns of the joints about the model axes (x tips the top forward, y tips it to the
// character's right, z turns the front to its right), sampled once per key frame.
#include "animations.h"

#include <cmath>
#include <functional>

namespace datagen {

namespace {

using PoseAt = std::function<Pose(double phase)>;

// Frame f samples phase f / frameCount, so phases run over [0, 1) and never reach 1; with 16
// frames they are 0, 0.0625 up to 0.9375, leaving the step from the last frame back to the first
// as long as the others.
Animation Sample(const Skeleton& skeleton, const char* fileName, int frameCount, const PoseAt& poseAt)
{
    Animation animation;
    animation.fileName = fileName;
    for (int f = 0; f < frameCount; ++f) {
        // PoseKeys turns each sampled pose into one key frame of the skeleton.
        animation.frames.push_back(PoseKeys(skeleton, poseAt(static_cast<double>(f) / frameCount)));
    }
    return animation;
}

// Mixes each bone's turn and shift one component at a time: t 0 gives a, t 1 gives b, t 0.5 the
// midpoint.
Pose MixPoses(const Pose& a, const Pose& b, double t)
{
    Pose out;
    for (int i = 0; i < kBoneCount; ++i) {
        out.turn[i] = Lerp(a.turn[i], b.turn[i], t);
        out.shift[i] = Lerp(a.shift[i], b.shift[i], t);
    }
    return out;
}

// Mirrored turn for the left side: tipping sideways and turning swap direction.
Vec3 Left(Vec3 turn) { return {turn.x, -turn.y, -turn.z}; }

// Sets only the leg turns; leg shifts keep what the pose already held.
void SetLegs(Pose& pose, Vec3 thighR, Vec3 calfR, Vec3 footR, Vec3 thighL, Vec3 calfL, Vec3 footL)
{
    pose.turn[kThighR] = thighR;
    pose.turn[kCalfR] = calfR;
    pose.turn[kFootR] = footR;
    pose.turn[kThighL] = thighL;
    pose.turn[kCalfL] = calfL;
    pose.turn[kFootL] = footL;
}

// ---- Attack: a big overhead claw swipe with the right hand -------------------------------

Pose ReadyPose()
{
    Pose pose;
    // Lowers the pelvis 3 units along z, the height axis, into a slight crouch.
    pose.shift[kPelvis] = {0, 0, -3};
    pose.turn[kSpine] = {0.08, 0, 0};
    pose.turn[kHead] = {-0.05, 0, 0};
    pose.turn[kUpperArmR] = {-0.55, 0.1, -0.35};
    pose.turn[kForearmR] = {-0.9, 0, 0};
    // Left mirrors the right arm's turn: {-0.55, 0.1, -0.35} becomes {-0.55, -0.1, 0.35}.
    pose.turn[kUpperArmL] = Left({-0.55, 0.1, -0.35});
    pose.turn[kForearmL] = {-0.9, 0, 0};
    // The left thigh's z turn is the right one negated by hand, the same mirroring Left does.
    SetLegs(pose, {-0.25, 0, 0.05}, {0.45, 0, 0}, {-0.2, 0, 0}, {-0.25, 0, -0.05}, {0.45, 0, 0}, {-0.2, 0, 0});
    pose.turn[kTail1] = {0.2, 0, 0};
    pose.turn[kEarR] = {0.1, 0, 0};
    pose.turn[kEarL] = {0.1, 0, 0};
    return pose;
}

Pose WindUpPose()
{
    // Starts from the ready pose, so every bone not set below keeps its ready value.
    Pose pose = ReadyPose();
    pose.shift[kPelvis] = {0, 4, -7};
    pose.turn[kPelvis] = {0, 0, 0.15};
    pose.turn[kSpine] = {-0.12, 0, 0.18};
    pose.turn[kChest] = {-0.1, 0.05, 0.17};
    pose.turn[kHead] = {-0.05, 0, -0.4};
    pose.turn[kUpperArmR] = {-2.1, -0.3, 0};
    pose.turn[kForearmR] = {-1.0, 0, 0};
    pose.turn[kHandR] = {0.3, 0, 0};
    pose.turn[kUpperArmL] = Left({-0.9, 0.15, 0.25});
    pose.turn[kForearmL] = {-0.5, 0, 0};
    SetLegs(pose, {0.05, 0, 0.1}, {0.7, 0, 0}, {-0.45, 0, 0}, {-0.55, 0, -0.1}, {0.75, 0, 0}, {-0.1, 0, 0});
    pose.turn[kTail1] = {0.55, 0, -0.2};
    pose.turn[kTail2] = {0.3, 0, 0};
    pose.turn[kEarR] = {-0.45, 0, 0};
    pose.turn[kEarL] = {-0.45, 0, 0};
    return pose;
}

Pose StrikePose()
{
    Pose pose = ReadyPose();
    pose.shift[kPelvis] = {0, -8, -8};
    pose.turn[kPelvis] = {0.1, 0, -0.2};
    pose.turn[kSpine] = {0.3, 0, -0.2};
    pose.turn[kChest] = {0.2, 0, -0.15};
    pose.turn[kHead] = {-0.35, 0, 0.7};
    pose.turn[kUpperArmR] = {-0.7, 0.1, -0.5};
    pose.turn[kForearmR] = {-0.2, 0, 0};
    pose.turn[kHandR] = {-0.3, 0, 0};
    pose.turn[kUpperArmL] = Left({0.2, -0.3, 0});
    pose.turn[kForearmL] = {-1.0, 0, 0};
    SetLegs(pose, {0.45, 0, 0.15}, {0.35, 0, 0}, {-0.2, 0, 0}, {-0.85, 0, -0.15}, {0.85, 0, 0}, {0.0, 0, 0});
    pose.turn[kTail1] = {0.3, 0, 0.5};
    pose.turn[kTail2] = {0.1, 0, 0.35};
    pose.turn[kEarR] = {0.3, 0, 0};
    pose.turn[kEarL] = {0.3, 0, 0};
    return pose;
}

Pose FollowPose()
{
    // Starts from the strike, so the pelvis turn, the hand, the left arm and the legs stay as
    // struck.
    Pose pose = StrikePose();
    pose.shift[kPelvis] = {0, -9, -9};
    pose.turn[kSpine] = {0.32, 0, -0.3};
    pose.turn[kChest] = {0.2, 0, -0.25};
    pose.turn[kHead] = {-0.4, 0, 0.85};
    pose.turn[kUpperArmR] = {-0.2, 0.15, -0.8};
    pose.turn[kForearmR] = {-0.4, 0, 0};
    pose.turn[kTail1] = {0.25, 0, 0.75};
    pose.turn[kTail2] = {0.1, 0, 0.5};
    pose.turn[kEarR] = {0.4, 0, 0};
    pose.turn[kEarL] = {0.4, 0, 0};
    return pose;
}

Pose AttackAt(double phase)
{
    struct Key {
        double time;
        Pose pose;
        bool linear;  // constant speed into this key instead of easing in and out
    };
    // Built once on first call; the equal pairs at 0.26 to 0.36 and 0.70 to 0.78 hold a pose,
    // since mixing two equal poses returns it unchanged.
    static const Key keys[] = {
        {0.00, ReadyPose(), false}, {0.26, WindUpPose(), false}, {0.36, WindUpPose(), false},
        {0.60, StrikePose(), true}, {0.70, FollowPose(), false}, {0.78, FollowPose(), false},
        {1.00, ReadyPose(), false},
    };
    for (size_t k = 1; k < std::size(keys); ++k) {
        // The first key at or after the phase bounds the segment, so t lies in [0, 1]; phase 0
        // lands on the first segment with t 0, the ready pose.
        if (phase <= keys[k].time) {
            double t = (phase - keys[k - 1].time) / (keys[k].time - keys[k - 1].time);
            // The smoothstep t*t*(3-2t) eases in and out; at phase 0.065, t is 0.25 and the weight
            // is 0.15625, while the linear strike key would give 0.25.
            return MixPoses(keys[k - 1].pose, keys[k].pose, keys[k].linear ? t : t * t * (3.0 - 2.0 * t));
        }
    }
    // Reached only for a phase above 1, which Sample never passes.
    return keys[0].pose;
}

// ---- Run: leg and arm swing, body bob, tail sway -----------------------------------------

Pose RunAt(double phase)
{
    // One full turn of w per loop, so sin and cos return to their start at phase 1 and the run
    // loops.
    double w = 2.0 * kPi * phase;
    double s = std::sin(w), c = std::cos(w);
    Pose pose;
    // cos(2w) makes two bobs per stride: the pelvis is at 0 at phase 0 and drops to -6 at phase
    // 0.25.
    pose.shift[kPelvis] = {0, 0, -3.0 + 3.0 * std::cos(2.0 * w)};
    pose.turn[kPelvis] = {0.2, 0, 0.12 * s};
    pose.turn[kSpine] = {0.05, 0, -0.1 * s};
    pose.turn[kChest] = {0.0, 0.04 * c, -0.08 * s};
    pose.turn[kHead] = {-0.25 + 0.05 * std::cos(2.0 * w), 0, 0.06 * s};
    // Each arm's x turn has the opposite sign to the thigh on its side, so the arms swing against
    // the legs.
    pose.turn[kUpperArmR] = {0.75 * s, -0.08, 0};
    pose.turn[kForearmR] = {-1.1 - 0.2 * s, 0, 0};
    pose.turn[kUpperArmL] = Left({-0.75 * s, -0.08, 0});
    pose.turn[kForearmL] = {-1.1 + 0.2 * s, 0, 0};
    // bend runs from 0.25 to 1.25 and peaks when its angle is a whole turn; the right calf peaks
    // at w = 0.5 and the left, offset by pi, half a stride later.
    auto bend = [](double angle) { return 0.25 + 1.0 * (0.5 + 0.5 * std::cos(angle)); };
    SetLegs(pose, {-0.75 * s - 0.2, 0, 0}, {bend(w - 0.5), 0, 0}, {-0.3 * s, 0, 0}, {0.75 * s - 0.2, 0, 0},
            {bend(w + kPi - 0.5), 0, 0}, {0.3 * s, 0, 0});
    pose.turn[kTail1] = {0.35, 0, -0.3 * s};
    // Lags of 0.8 and 1.6 radians on the lower segments make the sway travel down the tail.
    pose.turn[kTail2] = {0.1, 0, -0.25 * std::sin(w - 0.8)};
    pose.turn[kTail3] = {0, 0, -0.2 * std::sin(w - 1.6)};
    pose.turn[kEarR] = {-0.45 + 0.12 * std::cos(2.0 * w), 0, 0};
    pose.turn[kEarL] = {-0.45 + 0.12 * std::cos(2.0 * w), 0, 0};
    return pose;
}

// ---- Stun: a dazed, wobbling sway on buckled knees ----------------------------------------

Pose StunAt(double phase)
{
    double w = 2.0 * kPi * phase;
    Pose pose;
    // The pelvis sways 2 units sideways once per loop and dips between -6 and -4 twice.
    pose.shift[kPelvis] = {2.0 * std::sin(w), 0, -5.0 + 1.0 * std::sin(2.0 * w)};
    pose.turn[kPelvis] = {0.08 * std::sin(w), 0.1 * std::cos(w), 0};
    // Rising lags from spine (0.6) to chest (0.9) to head (1.3) make the wobble travel up the
    // body.
    pose.turn[kSpine] = {0.1 + 0.08 * std::sin(w - 0.6), 0.1 * std::cos(w - 0.6), 0};
    pose.turn[kChest] = {0.06 * std::sin(w - 0.9), 0.08 * std::cos(w - 0.9), 0};
    pose.turn[kHead] = {0.15 + 0.2 * std::sin(w - 1.3), 0.25 * std::cos(w - 1.3), 0.12 * std::sin(2.0 * w)};
    pose.turn[kUpperArmR] = {0.3 * std::sin(w - 1.6), 0.2, 0};
    pose.turn[kForearmR] = {-0.35 - 0.15 * std::sin(w - 2.0), 0, 0};
    pose.turn[kUpperArmL] = Left({0.3 * std::sin(w - 1.2), 0.2, 0});
    pose.turn[kForearmL] = {-0.35 - 0.15 * std::sin(w - 1.6), 0, 0};
    SetLegs(pose, {-0.35, 0, 0.12 + 0.05 * std::sin(w)}, {0.7, 0, 0}, {-0.35, 0, -0.1},
            {-0.35, 0, -0.12 + 0.05 * std::sin(w)}, {0.7, 0, 0}, {-0.35, 0, 0.1});
    pose.turn[kTail1] = {-0.45, 0, 0.25 * std::sin(w)};
    pose.turn[kTail2] = {-0.3, 0, 0.2 * std::sin(w - 0.7)};
    pose.turn[kTail3] = {-0.2, 0, 0};
    // Opposite sideways turns of about 0.55 tip the two ears apart.
    pose.turn[kEarR] = {0.1 * std::sin(w), 0.55 + 0.15 * std::sin(w - 0.5), 0};
    pose.turn[kEarL] = {0.1 * std::sin(w), -0.55 - 0.15 * std::sin(w + 0.5), 0};
    return pose;
}

}  // namespace

// Frame counts 32, 16 and 28 set each loop's length in key frames; the order matches what the
// header states.
std::vector<Animation> BuildAnimations(const Skeleton& skeleton)
{
    return {Sample(skeleton, "Ani_Red(Attack).smd", 32, AttackAt), Sample(skeleton, "Ani_Red(Run).smd", 16, RunAt),
            Sample(skeleton, "Ani_Red(Stun).smd", 28, StunAt)};
}

}  // namespace datagen
