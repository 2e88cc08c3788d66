// ID3DXBuffer: a block of bytes that a D3DX call hands back (effect messages).
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/live_objects.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

class Buffer final : public RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : RefCounted("ID3DXBuffer"), bytes(size, 0) {}

    LPVOID GetBufferPointer() override { return bytes.empty() ? nullptr : bytes.data(); }
    DWORD GetBufferSize() override { return (DWORD)bytes.size(); }

protected:
    void Destroy() override { std::vector<unsigned char>().swap(bytes); }

private:
    std::vector<unsigned char> bytes;
};

}  // namespace

// The buffer starts zeroed.
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    *ppBuffer = nullptr;
    try {
        *ppBuffer = new Buffer(NumBytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
