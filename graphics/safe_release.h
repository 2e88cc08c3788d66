// Releases a Direct3D or D3DX object held by an owning field, once, and clears the field,
// so that every release operation may run twice.
#pragma once

template <class T>
void SafeRelease(T*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}
