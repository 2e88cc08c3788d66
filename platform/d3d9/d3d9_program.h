// Driver programs: a linked GLSL vertex + fragment pair with its parameters. Values are
// kept on the CPU and uploaded, only when changed, before the next draw that runs the
// program. Sampler uniforms get stages 0, 1, ... in the order GL lists them. Uniform
// arrays and types other than float, vec2-4, mat4, sampler2D and samplerCube are not
// offered as parameters.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/gl_state_cache.h"
#include "platform/d3d9/live_objects.h"

class Device;

class DriverProgram final : public RefCounted<IDriverProgram> {
public:
    static HRESULT Create(Device* device, const char* vertexSource, const char* fragmentSource, DriverProgram** program,
                          std::string* log);

    UINT GetParameterCount() override { return static_cast<UINT>(parameters.size()); }
    const DriverParameter* GetParameter(UINT index) override;
    const DriverParameter* FindParameter(const char* name) override;

    // Stores floatCount floats (at most the parameter's size); true in *changed when the
    // stored value differs afterwards.
    HRESULT SetValue(const DriverParameter* parameter, const float* values, UINT floatCount, bool* changed);
    GLuint GlProgram() const { return glProgram; }
    // Uploads the changed values; the program must be in use.
    void UploadValues(GlStateCache& cache);

    struct SamplerBinding {
        int stage;
        GLenum target;
    };
    const std::vector<SamplerBinding>& Samplers() const { return samplers; }

private:
    explicit DriverProgram(Device* device);
    void Destroy() override;
    bool Link(const char* vertexSource, const char* fragmentSource, std::string* log);
    void ReadParameters();

    struct Value {
        float data[16];
        UINT floatCount;
        bool dirty;
    };
    Device* device;
    GLuint glProgram = 0;
    std::vector<DriverParameter> parameters;
    std::vector<Value> values;  // one per parameter
    std::vector<SamplerBinding> samplers;
    bool anyDirty = false;
};
