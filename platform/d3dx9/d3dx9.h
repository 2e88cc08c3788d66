// D3DX9 stand-in: the matrix and vector arithmetic, texture file loaders, font and effect
// that the system calls, under their published names, with the D3DX conventions: row
// vectors multiplied on the left, left-handed coordinates, angles in radians,
// D3DXMatrixMultiply(out, a, b) = a * b (a applied first).
#pragma once

#include "platform/d3d9/d3d9.h"

#define D3DX_PI 3.141592654f

// ---- Math (d3dx9_math.cpp) ------------------------------------------------------------

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
    D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
};

struct D3DXVECTOR4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// 16 floats, row-major: m[row][column], _RC the same element (1-based).
struct D3DXMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle);
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Null when the matrix is singular (the output is then left unchanged).
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);

FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
FLOAT D3DXVec3Length(const D3DXVECTOR3* pV);
// A zero vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);

// The two transforms are inline: skinning runs them for every vertex of every draw.
// (x, y, z, 1) * M, divided by the resulting w. The output may alias the input.
inline D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x;
    const float y = pV->y;
    const float z = pV->z;
    const float w = x * pM->_14 + y * pM->_24 + z * pM->_34 + pM->_44;
    const D3DXVECTOR3 r((x * pM->_11 + y * pM->_21 + z * pM->_31 + pM->_41) / w,
                        (x * pM->_12 + y * pM->_22 + z * pM->_32 + pM->_42) / w,
                        (x * pM->_13 + y * pM->_23 + z * pM->_33 + pM->_43) / w);
    *pOut = r;
    return pOut;
}

// (x, y, z, 0) * M: rotation and scale only, no translation. The output may alias the input.
inline D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x;
    const float y = pV->y;
    const float z = pV->z;
    const D3DXVECTOR3 r(x * pM->_11 + y * pM->_21 + z * pM->_31, x * pM->_12 + y * pM->_22 + z * pM->_32,
                        x * pM->_13 + y * pM->_23 + z * pM->_33);
    *pOut = r;
    return pOut;
}

// ---- Buffers ------------------------------------------------------------------------

struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A buffer holding a copy of size bytes (d3dx9_buffer.cpp).
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// ---- Texture files (d3dx9_texture.cpp: BMP, TGA, PNG, JPEG; DDS through dds_reader; VTF through vtf_reader) ----

// The file could not be read as a texture: missing, undecodable, or of a size or layout
// that is not supported.
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)

// Both loaders create D3DPOOL_MANAGED textures and refuse, before decoding, a file whose
// image is larger than the device's largest texture. Images and uncompressed DDS files become
// A8R8G8B8 with a full mip chain (levels the DDS file lacks are box-filtered on the CPU);
// DXT1/3/5 DDS files keep their format and the levels the file holds. A DDS cube map given
// to D3DXCreateTextureFromFileA yields its +X face. VTF files yield their first frame and face:
// DXT1/3/5 with the levels the file holds, every other format A8R8G8B8 with a full chain made
// from the largest level. On failure the texture pointer is set to null.

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture);

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_VTF = 0x100,  // beyond the published values: a VTF file (its largest level, first frame and face)
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;  // levels the file holds: 1 but for DDS files and DXT VTF files
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Describes a texture file from its header, without decoding it: only the file's first
// megabyte is read, and its data is checked against the file's size. Format is the one the
// loaders create the texture with: the DDS file's DXT format, else D3DFMT_A8R8G8B8.
// D3DXERR_INVALIDDATA for a file the loaders would refuse for its header or its size.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);

#define D3DX_DEFAULT ((UINT)-1)

struct PALETTEENTRY;

// As D3DXCreateTextureFromFileA, with a colour key: texels of exactly ColorKey (A8R8G8B8,
// alpha included; 0 for none) become transparent black before the mip chain is made. The key
// applies to images (BMP, TGA, PNG, JPEG); DDS and VTF files load as they are. Only the
// defaults are taken for the rest: Width, Height, MipLevels, Filter and MipFilter D3DX_DEFAULT,
// Usage 0, Format D3DFMT_UNKNOWN, Pool D3DPOOL_MANAGED, and no pSrcInfo or pPalette to fill
// (else D3DERR_NOTAVAILABLE).
HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture);
HRESULT D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture);

// ---- Surface files (d3dx9_save.cpp) ---------------------------------------------------

// Writes the device's back buffer, as the last Present left it, to a file. Only PNG is
// written (other formats: E_NOTIMPL), only the back buffer is read (another surface:
// D3DERR_INVALIDCALL), and only whole (a source rectangle: E_NOTIMPL); a file that cannot be
// written gives E_FAIL and leaves no partial file behind.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
// The same picture as the bytes of a PNG file in a new buffer; nothing is written to disk.
HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect);

// ---- Font (d3dx9_font.cpp) ----------------------------------------------------------

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define HANGUL_CHARSET 129
#define OUT_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

struct ID3DXSprite;
typedef ID3DXSprite* LPD3DXSPRITE;

struct ID3DXFont : IUnknown {
    // Draws Count bytes of CP949 text (-1: up to the terminating zero) from the rectangle's
    // top-left, clipped to it; with DT_CALCRECT only sets the rectangle's right and bottom to
    // bound the line. Returns the height of the text, 0 on failure.
    virtual INT DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                          D3DCOLOR Color) = 0;
    // DrawTextA for wide text: Count WCHARs (-1: up to the terminating zero), one code point each.
    virtual INT DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect, DWORD Format,
                          D3DCOLOR Color) = 0;
};
typedef ID3DXFont* LPD3DXFONT;

HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels, BOOL Italic,
                        DWORD CharSet, DWORD OutputPrecision, DWORD Quality, DWORD PitchAndFamily, LPCSTR pFaceName,
                        LPD3DXFONT* ppFont);

// ---- Effect (d3dx9_effect.cpp, effect file format in effect_parser.h) -----------------

typedef const char* D3DXHANDLE;

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;
struct ID3DXEffectPool;
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)  // the effect file failed to parse or compile

#define D3DXSHADER_DEBUG (1 << 0)
#define D3DXFX_DONOTSAVESTATE (1 << 0)

struct ID3DXEffect : IUnknown {
    // Handles are the names themselves: a parameter's or technique's name serves as its handle.
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE hTechnique) = 0;
    virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
    virtual HRESULT BeginPass(UINT Pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE hParameter, FLOAT f) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

HRESULT D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                  LPD3DXBUFFER* ppCompilationErrors);
