// The process-wide registry of live and dead objects.
#include "platform/d3d9/live_objects.h"

#include <cstdio>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"

class LiveObjectRegistry {
public:
    void Add(LiveObject* object)
    {
        object->registryIndex = live.size();
        live.push_back(object);
    }

    // Moves an object from the live list to the dead shells.
    void Bury(LiveObject* object)
    {
        size_t index = object->registryIndex;
        live[index] = live.back();
        live[index]->registryIndex = index;
        live.pop_back();
        dead.push_back(object);
    }

    std::vector<LiveObject*> live;
    // Never freed: a dead shell must stay readable for as long as a stale pointer may reach it.
    std::vector<LiveObject*> dead;
    int overReleases = 0;
};

// Allocated once and never destroyed, so that releases made by other static destructors
// at process exit still find it.
static LiveObjectRegistry& Registry()
{
    static LiveObjectRegistry* registry = new LiveObjectRegistry;
    return *registry;
}

LiveObject::LiveObject(const char* kind_) : kind(kind_) { Registry().Add(this); }

ULONG LiveObject::AddRefCount()
{
    if (!alive) {
        std::fprintf(stderr, "d3d9: AddRef on a released %s\n", kind);
        Registry().overReleases++;
        return 0;
    }
    return ++refCount;
}

ULONG LiveObject::ReleaseCount()
{
    if (!alive || refCount == 0) {
        std::fprintf(stderr, "d3d9: Release of a %s whose count is already zero\n", kind);
        Registry().overReleases++;
        return 0;
    }
    if (--refCount > 0) {
        return refCount;
    }
    alive = false;
    Destroy();
    Registry().Bury(this);
    return 0;
}

LiveObjectReport GetLiveObjectReport()
{
    LiveObjectRegistry& registry = Registry();
    return LiveObjectReport{static_cast<int>(registry.live.size()), registry.overReleases};
}

void PrintLiveObjects()
{
    for (const LiveObject* object : Registry().live) {
        std::fprintf(stderr, "live: %s, %u reference(s)\n", object->Kind(), static_cast<unsigned>(object->RefCount()));
    }
}
