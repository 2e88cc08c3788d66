// ID3DXEffect stand-in: loads an effect file of our GLSL format (effect_parser.h), builds one
// driver program per distinct vertex/fragment pair of its passes, keeps the parameter values
// on the CPU and uploads them to the program of the open pass.
//
// Handles are names: every Set call finds its parameter by the string it is given. The last
// string pointer found is remembered, so the per-triangle SetTexture("DiffuseMap") +
// CommitChanges of the model draw costs a pointer compare, one short strcmp and, when the
// texture did not change, nothing else.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/live_objects.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_parser.h"
#include "platform/win32/win32_platform.h"

namespace {

// Hashes a parameter name given as std::string or as a C string alike.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Effect files are small text files; anything larger is refused before it is read.
const long kMaxEffectFileSize = 16 * 1024 * 1024;
// The GLSL handed to the compiler for all passes together: the shared block goes to every
// stage of every program, so a large one times many passes is refused before compiling.
const size_t kMaxCompiledSourceSize = 8 * 1024 * 1024;

struct Parameter {
    std::string name;
    DriverParameterType type;
    UINT floatCount;  // 1, 2, 3, 4 or 16; 0 for samplers
    float values[16] = {};
    bool valueSet = false;                     // a value never set is never uploaded: the GLSL initialiser stays
    IDirect3DBaseTexture9* texture = nullptr;  // one reference while held
    uint32_t version = 0;                      // bumped by every change of value or texture
};

// A parameter as one pass's program sees it.
struct Binding {
    size_t parameter;  // index into Effect::parameters
    const DriverParameter* driverParameter;
    uint32_t uploadedVersion;
};

struct SamplerStateOnStage {
    DWORD stage;
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

struct PassProgram {
    IDriverProgram* program = nullptr;  // one reference; programs are shared between passes
    std::vector<Binding> values;
    std::vector<Binding> samplers;
    std::vector<EffectRenderState> renderStates;
    std::vector<SamplerStateOnStage> samplerStates;
};

struct Technique {
    std::string name;
    std::vector<PassProgram> passes;
};

struct CompiledProgram {
    std::string vertexShader;
    std::string fragmentShader;
    IDriverProgram* program;  // null when it failed to build
};

// Compiler and parser messages, each line once: a shared block's warning would otherwise
// come once per stage and pass.
class MessageLines {
public:
    void Append(const std::string& text)
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start) + "\n";
            start = end + 1;
            if (seen.insert(line).second) all += line;
        }
    }
    const std::string& Text() const { return all; }

private:
    std::string all;
    std::unordered_set<std::string> seen;
};

class Effect final : public RefCounted<ID3DXEffect> {
public:
    explicit Effect(IDirect3DDevice9* device_) : RefCounted("ID3DXEffect"), device(device_) { device->AddRef(); }

    // Compiles every pass and binds the parameters. False when a pass failed; messages
    // then holds why (compiler warnings are kept on success too).
    bool Build(const EffectDescription& description, const char* path, const D3DXMACRO* defines, std::string* messages)
    {
        for (const EffectParameterDecl& p : description.parameters)
            AddParameter(p.name, p.type);
        std::vector<CompiledProgram> compiled;
        MessageLines lines;
        lines.Append(*messages);
        size_t sourceSize = 0;
        bool ok = true;
        for (const EffectTechnique& t : description.techniques) {
            Technique technique{t.name, {}};
            for (const EffectPass& p : t.passes) {
                IDriverProgram* program = CompileOnce(description, p, path, defines, &compiled, &sourceSize, &lines);
                if (!program) {
                    ok = false;
                    continue;
                }
                technique.passes.push_back(BindPass(p, program));
            }
            techniques.push_back(std::move(technique));
        }
        for (CompiledProgram& c : compiled)
            if (c.program) c.program->Release();
        *messages = lines.Text();
        return ok;
    }

    D3DXHANDLE GetTechniqueByName(LPCSTR pName) override
    {
        int index = FindTechnique(pName);
        return index < 0 ? nullptr : techniques[index].name.c_str();
    }

    HRESULT SetTechnique(D3DXHANDLE hTechnique) override
    {
        int index = FindTechnique(hTechnique);
        if (index < 0 || inBegin) return D3DERR_INVALIDCALL;
        currentTechnique = (size_t)index;
        return D3D_OK;
    }

    // Saves the render and sampler states that any pass of the technique sets, for End.
    HRESULT Begin(UINT* pPasses, DWORD Flags) override
    {
        if (inBegin) return D3DERR_INVALIDCALL;
        const Technique& technique = techniques[currentTechnique];
        saveState = !(Flags & D3DXFX_DONOTSAVESTATE);
        savedRenderStates.clear();
        savedSamplerStates.clear();
        if (saveState) {
            for (const PassProgram& pass : technique.passes) {
                for (const EffectRenderState& s : pass.renderStates)
                    SaveRenderState(s.state);
                for (const SamplerStateOnStage& s : pass.samplerStates)
                    SaveSamplerState(s.stage, s.type);
            }
        }
        inBegin = true;
        if (pPasses) *pPasses = (UINT)technique.passes.size();
        return D3D_OK;
    }

    HRESULT BeginPass(UINT Pass) override
    {
        Technique& technique = techniques[currentTechnique];
        if (!inBegin || passOpen || Pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
        PassProgram& pass = technique.passes[Pass];
        SetDriverProgram(device, pass.program);
        for (const EffectRenderState& s : pass.renderStates)
            device->SetRenderState(s.state, s.value);
        for (const SamplerStateOnStage& s : pass.samplerStates)
            device->SetSamplerState(s.stage, s.type, s.value);
        Upload(&pass, true);
        passOpen = true;
        currentPass = Pass;
        committedSerial = changeSerial;
        return D3D_OK;
    }

    // Uploads what changed since the last upload to the open pass's program.
    HRESULT CommitChanges() override
    {
        if (!passOpen) return D3DERR_INVALIDCALL;
        if (committedSerial == changeSerial) return D3D_OK;
        Upload(&techniques[currentTechnique].passes[currentPass], false);
        committedSerial = changeSerial;
        return D3D_OK;
    }

    HRESULT EndPass() override
    {
        if (!passOpen) return D3DERR_INVALIDCALL;
        passOpen = false;
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!inBegin) return D3DERR_INVALIDCALL;
        passOpen = false;
        inBegin = false;
        if (!saveState) return D3D_OK;
        for (size_t i = savedSamplerStates.size(); i-- > 0;) {
            const SamplerStateOnStage& s = savedSamplerStates[i];
            device->SetSamplerState(s.stage, s.type, s.value);
        }
        for (size_t i = savedRenderStates.size(); i-- > 0;)
            device->SetRenderState(savedRenderStates[i].state, savedRenderStates[i].value);
        SetDriverProgram(device, nullptr);
        return D3D_OK;
    }

    // The 16 floats as they lie: in GLSL, matX * vec4(p, 1.0) is the row-vector product p * M.
    HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override
    {
        if (!pMatrix) return D3DERR_INVALIDCALL;
        return SetValue(hParameter, &pMatrix->_11, 16, true);
    }

    HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) override
    {
        if (!pVector) return D3DERR_INVALIDCALL;
        const float values[4] = {pVector->x, pVector->y, pVector->z, pVector->w};
        return SetValue(hParameter, values, 4, false);
    }

    HRESULT SetFloat(D3DXHANDLE hParameter, FLOAT f) override { return SetValue(hParameter, &f, 1, false); }

    HRESULT SetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) override
    {
        int index = FindParameter(hParameter);
        if (index < 0) return D3DERR_INVALIDCALL;
        Parameter& p = parameters[index];
        if (p.floatCount != 0) return D3DERR_INVALIDCALL;
        if (p.texture == pTexture) return D3D_OK;
        if (pTexture) pTexture->AddRef();
        if (p.texture) p.texture->Release();
        p.texture = pTexture;
        Changed(&p);
        return D3D_OK;
    }

protected:
    void Destroy() override
    {
        for (Technique& t : techniques)
            for (PassProgram& p : t.passes)
                p.program->Release();
        techniques.clear();
        for (Parameter& p : parameters)
            if (p.texture) p.texture->Release();
        parameters.clear();
        device->Release();
        device = nullptr;
    }

private:
    void AddParameter(const std::string& name, DriverParameterType type)
    {
        parameterIndex.emplace(name, parameters.size());
        Parameter p;
        p.name = name;
        p.type = type;
        p.floatCount = DriverParameterFloatCount(type);
        parameters.push_back(p);
    }

    // The program of a pass's shader pair, compiled the first time the pair is met.
    // *sourceSize counts the GLSL compiled so far; past kMaxCompiledSourceSize nothing more is
    // compiled.
    IDriverProgram* CompileOnce(const EffectDescription& description, const EffectPass& pass, const char* path,
                                const D3DXMACRO* defines, std::vector<CompiledProgram>* compiled, size_t* sourceSize,
                                MessageLines* messages)
    {
        for (const CompiledProgram& c : *compiled)
            if (c.vertexShader == pass.vertexShader && c.fragmentShader == pass.fragmentShader) return c.program;
        const EffectShader* vertex = nullptr;
        const EffectShader* fragment = nullptr;
        for (const EffectShader& s : description.shaders) {
            if (s.name == pass.vertexShader) vertex = &s;
            if (s.name == pass.fragmentShader) fragment = &s;
        }
        if (*sourceSize > kMaxCompiledSourceSize) return nullptr;
        char location[32];
        snprintf(location, sizeof(location), "(%d): error: ", pass.line);
        const std::string vertexSource = BuildShaderSource(description, *vertex, defines);
        const std::string fragmentSource = BuildShaderSource(description, *fragment, defines);
        *sourceSize += vertexSource.size() + fragmentSource.size();
        if (*sourceSize > kMaxCompiledSourceSize) {
            messages->Append(std::string(path) + location + "the passes' shaders come to more than " +
                             std::to_string(kMaxCompiledSourceSize / (1024 * 1024)) + " MB of GLSL");
            return nullptr;
        }
        IDriverProgram* program = nullptr;
        std::string log;
        HRESULT hr = CreateDriverProgram(device, vertexSource.c_str(), fragmentSource.c_str(), &program, &log);
        messages->Append(MapCompilerLog(log, path, pass.line));
        if (FAILED(hr)) {
            program = nullptr;
            if (log.empty())
                messages->Append(std::string(path) + location + "pass '" + pass.name + "' could not be built");
        }
        compiled->push_back({pass.vertexShader, pass.fragmentShader, program});
        return program;
    }

    PassProgram BindPass(const EffectPass& description, IDriverProgram* program)
    {
        PassProgram pass;
        program->AddRef();
        pass.program = program;
        for (UINT i = 0; i < program->GetParameterCount(); ++i) {
            const DriverParameter* dp = program->GetParameter(i);
            auto found = parameterIndex.find(dp->name);
            int index = found == parameterIndex.end() ? -1 : (int)found->second;
            if (index < 0) {
                // A uniform the declaration scan did not see (made by a macro, say) is a
                // parameter all the same.
                AddParameter(dp->name, dp->type);
                index = (int)parameters.size() - 1;
            }
            if (DriverParameterFloatCount(parameters[index].type) != DriverParameterFloatCount(dp->type)) continue;
            Binding binding{(size_t)index, dp, 0};
            if (dp->type == DRIVER_PARAM_SAMPLER_2D || dp->type == DRIVER_PARAM_SAMPLER_CUBE) {
                if (dp->samplerStage >= 0) pass.samplers.push_back(binding);
            } else {
                pass.values.push_back(binding);
            }
        }
        pass.renderStates = description.renderStates;
        for (const EffectSamplerState& s : description.samplerStates) {
            const DriverParameter* dp = program->FindParameter(s.sampler.c_str());
            if (dp && dp->samplerStage >= 0) pass.samplerStates.push_back({(DWORD)dp->samplerStage, s.type, s.value});
        }
        return pass;
    }

    int FindTechnique(const char* name) const
    {
        if (!name) return -1;
        for (size_t i = 0; i < techniques.size(); ++i)
            if (techniques[i].name == name) return (int)i;
        return -1;
    }

    // The pointer compare makes a repeated literal cheap; the strcmp keeps a reused buffer
    // holding another name from hitting the old parameter.
    int FindParameter(D3DXHANDLE handle)
    {
        if (!handle) return -1;
        if (handle == lastHandle && strcmp(handle, parameters[lastIndex].name.c_str()) == 0) return lastIndex;
        auto found = parameterIndex.find(handle);
        if (found == parameterIndex.end()) return -1;
        lastHandle = handle;
        lastIndex = (int)found->second;
        return lastIndex;
    }

    HRESULT SetValue(D3DXHANDLE handle, const float* values, UINT count, bool matrix)
    {
        int index = FindParameter(handle);
        if (index < 0) return D3DERR_INVALIDCALL;
        Parameter& p = parameters[index];
        if (p.floatCount == 0 || matrix != (p.type == DRIVER_PARAM_MATRIX)) return D3DERR_INVALIDCALL;
        float next[16] = {};
        memcpy(next, values, sizeof(float) * (count < p.floatCount ? count : p.floatCount));
        if (p.valueSet && memcmp(next, p.values, sizeof(float) * p.floatCount) == 0) return D3D_OK;
        memcpy(p.values, next, sizeof(next));
        p.valueSet = true;
        Changed(&p);
        return D3D_OK;
    }

    void Changed(Parameter* p)
    {
        ++p->version;
        ++changeSerial;
    }

    // Sends the pass's parameters to the device: all of them, or those changed since the
    // pass last sent them.
    void Upload(PassProgram* pass, bool all)
    {
        for (Binding& b : pass->values) {
            const Parameter& p = parameters[b.parameter];
            if (!p.valueSet || (!all && b.uploadedVersion == p.version)) continue;
            SetDriverProgramValue(device, pass->program, b.driverParameter, p.values, p.floatCount);
            b.uploadedVersion = p.version;
        }
        for (Binding& b : pass->samplers) {
            const Parameter& p = parameters[b.parameter];
            if (!all && b.uploadedVersion == p.version) continue;
            device->SetTexture((DWORD)b.driverParameter->samplerStage, p.texture);
            b.uploadedVersion = p.version;
        }
    }

    void SaveRenderState(D3DRENDERSTATETYPE state)
    {
        for (const EffectRenderState& s : savedRenderStates)
            if (s.state == state) return;
        DWORD value = 0;
        if (SUCCEEDED(device->GetRenderState(state, &value))) savedRenderStates.push_back({state, value});
    }

    void SaveSamplerState(DWORD stage, D3DSAMPLERSTATETYPE type)
    {
        for (const SamplerStateOnStage& s : savedSamplerStates)
            if (s.stage == stage && s.type == type) return;
        DWORD value = 0;
        if (SUCCEEDED(device->GetSamplerState(stage, type, &value))) savedSamplerStates.push_back({stage, type, value});
    }

    IDirect3DDevice9* device;  // one reference, released last
    std::vector<Parameter> parameters;
    // name -> index in parameters, looked up with the caller's C string as it is: a frame sets
    // several parameters by name, and no lookup makes a std::string.
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> parameterIndex;
    std::vector<Technique> techniques;
    size_t currentTechnique = 0;

    D3DXHANDLE lastHandle = nullptr;
    int lastIndex = 0;

    bool inBegin = false;
    bool saveState = true;
    bool passOpen = false;
    UINT currentPass = 0;
    uint64_t changeSerial = 0;     // bumped by every parameter change
    uint64_t committedSerial = 0;  // changeSerial when the open pass last uploaded
    std::vector<EffectRenderState> savedRenderStates;
    std::vector<SamplerStateOnStage> savedSamplerStates;
};

// A buffer holding text and its terminating zero; null when it cannot be made.
ID3DXBuffer* MakeTextBuffer(const std::string& text)
{
    ID3DXBuffer* buffer = nullptr;
    if (FAILED(D3DXCreateBuffer((DWORD)text.size() + 1, &buffer))) return nullptr;
    memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
    return buffer;
}

// The whole file, or false when it cannot be opened or read (or is too large).
bool ReadEffectFile(const char* path, std::string* text)
{
    const auto place = [text](size_t size) {
        text->resize(size);
        return static_cast<void*>(text->data());
    };
    size_t length = 0;
    return Win32ReadWholeFile(path, kMaxEffectFileSize, place, &length) == WIN32_READ_DONE;
}

}  // namespace

HRESULT D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE /*pInclude*/, DWORD /*Flags*/, LPD3DXEFFECTPOOL /*pPool*/,
                                  LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors)
{
    if (ppEffect) *ppEffect = nullptr;
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcFile || !ppEffect) return D3DERR_INVALIDCALL;

    std::string text;
    if (!ReadEffectFile(pSrcFile, &text)) return E_FAIL;

    EffectDescription description;
    std::string messages;
    if (!ParseEffect(text.data(), text.size(), pSrcFile, &description, &messages)) {
        if (ppCompilationErrors) *ppCompilationErrors = MakeTextBuffer(messages + "\n");
        return D3DXERR_INVALIDDATA;
    }

    Effect* effect = new Effect(pDevice);
    if (!effect->Build(description, pSrcFile, pDefines, &messages)) {
        effect->Release();
        if (ppCompilationErrors) *ppCompilationErrors = MakeTextBuffer(messages);
        return D3DXERR_INVALIDDATA;
    }
    if (ppCompilationErrors && !messages.empty()) *ppCompilationErrors = MakeTextBuffer(messages);
    *ppEffect = effect;
    return S_OK;
}
