// Driver programs.
#include "platform/d3d9/d3d9_program.h"

#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_device.h"

namespace {

// Floats kept for a parameter of the type; samplers take none, which SetValue uses to refuse
// values for them.
UINT FloatCount(DriverParameterType type)
{
    switch (type) {
    case DRIVER_PARAM_FLOAT: return 1;
    case DRIVER_PARAM_FLOAT2: return 2;
    case DRIVER_PARAM_FLOAT3: return 3;
    case DRIVER_PARAM_FLOAT4: return 4;
    case DRIVER_PARAM_MATRIX: return 16;
    default: return 0;
    }
}

// False for any other GL type, such as integers, mat3 or other sampler kinds; ReadParameters
// leaves those uniforms out of the parameter list.
bool DecodeUniformType(GLenum type, DriverParameterType* parameterType)
{
    switch (type) {
    case GL_FLOAT: *parameterType = DRIVER_PARAM_FLOAT; return true;
    case GL_FLOAT_VEC2: *parameterType = DRIVER_PARAM_FLOAT2; return true;
    case GL_FLOAT_VEC3: *parameterType = DRIVER_PARAM_FLOAT3; return true;
    case GL_FLOAT_VEC4: *parameterType = DRIVER_PARAM_FLOAT4; return true;
    case GL_FLOAT_MAT4: *parameterType = DRIVER_PARAM_MATRIX; return true;
    case GL_SAMPLER_2D: *parameterType = DRIVER_PARAM_SAMPLER_2D; return true;
    case GL_SAMPLER_CUBE: *parameterType = DRIVER_PARAM_SAMPLER_CUBE; return true;
    default: return false;
    }
}

// GL's messages are appended under the label even when compilation succeeds, so warnings reach the
// log too; failure deletes the shader and returns 0.
GLuint CompileShader(GLenum stage, const char* source, const char* label, std::string* log)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 1) {
        std::string text(static_cast<size_t>(length), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        // GL counts the terminating NUL in the length, so the text is cut at the first NUL to keep
        // it out of the log.
        text.resize(std::strlen(text.c_str()));
        *log += label;
        *log += ":\n";
        *log += text;
    }
    if (status != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The program holds a reference to its device, released in Destroy, so the device outlives every
// program made on it.
DriverProgram::DriverProgram(Device* device_) : RefCounted("IDriverProgram"), device(device_) { device->AddRef(); }

HRESULT DriverProgram::Create(Device* device, const char* vertexSource, const char* fragmentSource,
                              DriverProgram** program, std::string* log)
{
    *program = nullptr;
    if (vertexSource == nullptr || fragmentSource == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::string messages;
    DriverProgram* created = new DriverProgram(device);
    // Flushes the pending merged draws before any GL work below can change the state they depend
    // on.
    device->InterruptBatch();
    // When MakeCurrent fails, as on a NULLREF device, Link is skipped and the program is returned
    // with no GL program and no parameters.
    if (device->MakeCurrent() && !created->Link(vertexSource, fragmentSource, &messages)) {
        if (log != nullptr) {
            *log = messages;
        }
        // Releasing the only reference destroys the half-built program through Destroy, which also
        // gives back its device reference.
        created->Release();
        return E_FAIL;
    }
    // The log is filled on success too, so compiler and linker warnings reach the caller.
    if (log != nullptr) {
        *log = messages;
    }
    *program = created;
    return D3D_OK;
}

bool DriverProgram::Link(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    // Both stages are compiled before the result is checked, so the log holds the messages of both
    // shaders; glDeleteShader ignores a 0 name.
    GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource, "vertex program", log);
    GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, "fragment program", log);
    if (vertexShader == 0 || fragmentShader == 0) {
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return false;
    }
    glProgram = glCreateProgram();
    glAttachShader(glProgram, vertexShader);
    glAttachShader(glProgram, fragmentShader);
    // Attribute locations only take effect at the next link, so they are bound before
    // glLinkProgram; these numbers are the inputs the header names.
    glBindAttribLocation(glProgram, 0, "inPosition");
    glBindAttribLocation(glProgram, 1, "inNormal");
    glBindAttribLocation(glProgram, 2, "inTexCoord");
    glBindAttribLocation(glProgram, 3, "inColor");
    glLinkProgram(glProgram);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint status = GL_FALSE;
    glGetProgramiv(glProgram, GL_LINK_STATUS, &status);
    GLint length = 0;
    glGetProgramiv(glProgram, GL_INFO_LOG_LENGTH, &length);
    if (length > 1) {
        std::string text(static_cast<size_t>(length), '\0');
        glGetProgramInfoLog(glProgram, length, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        *log += "link:\n";
        *log += text;
    }
    if (status != GL_TRUE) {
        glDeleteProgram(glProgram);
        glProgram = 0;
        return false;
    }
    // Parameters are read only from a linked program, which makes the sampler count below known.
    ReadParameters();
    // Each sampler is bound to a texture stage of its own, and the device has D3D_MAX_SAMPLERS.
    if (samplers.size() > D3D_MAX_SAMPLERS) {
        *log += "error: the program reads " + std::to_string(samplers.size()) + " samplers; at most " +
                std::to_string(D3D_MAX_SAMPLERS) + " can be bound\n";
        // ReadParameters may have made this program current through the cache, so the cache
        // forgets it before the name is deleted.
        device->Cache().ForgetProgram(glProgram);
        glDeleteProgram(glProgram);
        glProgram = 0;
        return false;
    }
    return true;
}

void DriverProgram::ReadParameters()
{
    GLint count = 0;
    glGetProgramiv(glProgram, GL_ACTIVE_UNIFORMS, &count);
    GLint maxLength = 0;
    glGetProgramiv(glProgram, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // One byte more than GL's longest name, which includes its NUL, so every name fits.
    std::string name(static_cast<size_t>(maxLength) + 1, '\0');
    GlStateCache& cache = device->Cache();
    for (GLint index = 0; index < count; index++) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(glProgram, static_cast<GLuint>(index), maxLength, &length, &size, &type, name.data());
        DriverParameterType parameterType = DRIVER_PARAM_FLOAT;
        // Arrays (size above 1) and types that DecodeUniformType refuses are skipped, so parameter
        // indices count supported uniforms only.
        if (size != 1 || !DecodeUniformType(type, &parameterType)) {
            continue;
        }
        const std::string uniformName(name.data(), static_cast<size_t>(length));
        const GLint location = glGetUniformLocation(glProgram, uniformName.c_str());
        if (location < 0) {
            continue;  // a member of a uniform block
        }
        // Example: a mat4 "world" followed by a sampler2D "diffuse" gives parameter 0 with its
        // location and 16 floats, and parameter 1 with stage 0, location -1 and no floats.
        DriverParameter parameter{uniformName, parameterType, location, -1};
        if (parameterType == DRIVER_PARAM_SAMPLER_2D || parameterType == DRIVER_PARAM_SAMPLER_CUBE) {
            // Stages are given out 0, 1, ... in the order GL reports the samplers, so the stage
            // also indexes samplers.
            parameter.samplerStage = static_cast<int>(samplers.size());
            parameter.location = -1;
            samplers.push_back(SamplerBinding{parameter.samplerStage, parameterType == DRIVER_PARAM_SAMPLER_CUBE
                                                                          ? GLenum(GL_TEXTURE_CUBE_MAP)
                                                                          : GLenum(GL_TEXTURE_2D)});
            // glUniform1i writes to the program in use, so this program is made current through
            // the cache before the sampler's stage is set once, at link time.
            cache.UseProgram(glProgram);
            glUniform1i(location, parameter.samplerStage);
        }
        parameters.push_back(parameter);
        // values grows in step with parameters, so the same index reaches a parameter and its
        // stored value in SetValue and UploadValues.
        values.push_back(Value{{}, FloatCount(parameterType), false});
    }
}

const DriverParameter* DriverProgram::GetParameter(UINT index)
{
    // The pointer stays valid for the program's life, since parameters is filled only while the
    // program is linked.
    return index < parameters.size() ? &parameters[index] : nullptr;
}

const DriverParameter* DriverProgram::FindParameter(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    // A linear search by exact name; the first match wins.
    for (const DriverParameter& parameter : parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

HRESULT DriverProgram::SetValue(const DriverParameter* parameter, const float* data, UINT floatCount, bool* changed)
{
    *changed = false;
    // The pointer must point into this program's own parameter array; one taken from another
    // program is refused.
    if (parameters.empty() || parameter < parameters.data() || parameter >= parameters.data() + parameters.size() ||
        data == nullptr || floatCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    Value& value = values[static_cast<size_t>(parameter - parameters.data())];
    if (value.floatCount == 0) {
        return D3DERR_INVALIDCALL;  // a sampler takes a texture, not values
    }
    // Floats beyond the parameter's size are ignored and missing ones keep their old values.
    // Example: 4 floats for a 16-float matrix change only its first 4.
    const UINT count = floatCount < value.floatCount ? floatCount : value.floatCount;
    // Values start at zero, like GL's uniforms after linking, so an equal value, zeros at first
    // included, reports no change and ends no batch.
    if (std::memcmp(value.data, data, count * sizeof(float)) == 0) {
        return D3D_OK;
    }
    std::memcpy(value.data, data, count * sizeof(float));
    // The upload waits until UploadValues; only the flags change here.
    value.dirty = true;
    anyDirty = true;
    *changed = true;
    return D3D_OK;
}

// glUniform writes to the program in use, so this is only correct while this program is current.
void DriverProgram::UploadValues(GlStateCache& cache)
{
    // anyDirty lets a program with nothing changed skip the walk over its parameters.
    if (!anyDirty) {
        return;
    }
    for (size_t i = 0; i < parameters.size(); i++) {
        Value& value = values[i];
        if (!value.dirty) {
            continue;
        }
        const GLint location = parameters[i].location;
        switch (parameters[i].type) {
        case DRIVER_PARAM_FLOAT: glUniform1fv(location, 1, value.data); break;
        case DRIVER_PARAM_FLOAT2: glUniform2fv(location, 1, value.data); break;
        case DRIVER_PARAM_FLOAT3: glUniform3fv(location, 1, value.data); break;
        case DRIVER_PARAM_FLOAT4: glUniform4fv(location, 1, value.data); break;
        // GL_FALSE: the 16 floats go up in the order they are stored, as the header's D3DXMATRIX
        // note requires.
        case DRIVER_PARAM_MATRIX: glUniformMatrix4fv(location, 1, GL_FALSE, value.data); break;
        default: break;
        }
        // Each upload counts as one GL state call in the device counters.
        cache.stateCalls++;
        value.dirty = false;
    }
    anyDirty = false;
}

void DriverProgram::Destroy()
{
    // Reported to the device first, while it is still referenced.
    device->OnObjectDestroyed();
    // GL names can only be deleted with the device's context current; the cache forgets the
    // program first so it does not hold a deleted name as the one in use.
    if (glProgram != 0 && device->MakeCurrent()) {
        device->Cache().ForgetProgram(glProgram);
        glDeleteProgram(glProgram);
    }
    glProgram = 0;
    // The device reference taken in the constructor goes last, after every call above that needs
    // the device.
    device->Release();
}

// ---- Driver calls -----------------------------------------------------------------------

HRESULT CreateDriverProgram(IDirect3DDevice9* device, const char* vertexSource, const char* fragmentSource,
                            IDriverProgram** program, std::string* log)
{
    if (device == nullptr || program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    DriverProgram* created = nullptr;
    HRESULT result = DriverProgram::Create(AsDevice(device), vertexSource, fragmentSource, &created, log);
    *program = created;
    return result;
}

HRESULT SetDriverProgram(IDirect3DDevice9* device, IDriverProgram* program)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A null program is passed on, which stops draws until a program is set; any other value is
    // taken to come from CreateDriverProgram.
    return AsDevice(device)->SetProgram(static_cast<DriverProgram*>(program));
}

HRESULT SetDriverProgramValue(IDirect3DDevice9* device, IDriverProgram* program, const DriverParameter* parameter,
                              const float* values, UINT floatCount)
{
    if (device == nullptr || program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    DriverProgram* target = static_cast<DriverProgram*>(program);
    // A program whose reference count has reached zero is refused before its values are touched.
    if (!target->IsAlive()) {
        return D3DERR_INVALIDCALL;
    }
    bool changed = false;
    HRESULT result = target->SetValue(parameter, values, floatCount, &changed);
    // The device is told only when a value really changed, so setting the same value again leaves
    // the current batch of merged draws running.
    if (changed) {
        AsDevice(device)->OnProgramValuesChanged(target);
    }
    return result;
}
