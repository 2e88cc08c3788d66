// Reference counting and live-object accounting shared by every object of the platform
// layer (Direct3D and D3DX stand-ins alike).
//
// An object whose count reaches zero frees what it holds (GL names, CPU copies) through
// Destroy and is then kept as an empty, dead shell for the rest of the process. A late
// Release, or a device binding that still points at it, therefore finds a dead object
// instead of freed memory: the over-release is reported and counted, never freed twice,
// and a draw that meets a dead resource is skipped.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"

class LiveObject {
public:
    explicit LiveObject(const char* kind);
    virtual ~LiveObject() = default;
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    const char* Kind() const { return kind; }
    ULONG RefCount() const { return refCount; }
    bool IsAlive() const { return alive; }

protected:
    ULONG AddRefCount();
    ULONG ReleaseCount();
    // Frees everything the object holds. Runs once, when the count reaches zero.
    virtual void Destroy() = 0;

private:
    friend class LiveObjectRegistry;
    const char* kind;
    ULONG refCount = 1;
    bool alive = true;
    size_t registryIndex = 0;
};

// Implements IUnknown's counting for an interface of this layer.
template <class Interface>
class RefCounted : public Interface, public LiveObject {
public:
    explicit RefCounted(const char* kind) : LiveObject(kind) {}
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }
};
