// What the effect file must offer, in one place: its path, the technique and its four
// passes, the parameter names the frame and the model draw set, and the two texture files
// bound to it.
#pragma once

static const char kEffectPath[] = "./Shaders/GlimvarToon.fx";
static const char kCubeMapPath[] = "./Textures/Snow.dds";
static const char kShadeRampPath[] = "./Textures/64shade.bmp";
static const char kTechniqueName[] = "TShader";

// Passes of the technique, run every frame in this order.
enum EffectPass : unsigned {
    kPassSkyToTarget = 0,    // sky box into the off-screen picture
    kPassModelToTarget = 1,  // model into the off-screen picture
    kPassModelEdges = 2,     // model on the back buffer, z test and write off
    kPassModelShaded = 3,    // model on the back buffer, z test and write on
};

static const char kParamEnvironmentMap[] = "EnvironmentMap";                 // cube texture
static const char kParamShadeMap[] = "shadeMap";                             // texture
static const char kParamViewProjection[] = "matViewProjection";              // matrix
static const char kParamWorldView[] = "matWorldView";                        // matrix
static const char kParamProjection[] = "matProjection";                      // matrix
static const char kParamWorldViewProjection[] = "matWorldViewProjection";    // matrix
static const char kParamViewPosition[] = "vViewPosition";                    // float4, w = 1
static const char kParamEdgeColor[] = "EdgeColor";                           // float4
static const char kParamLightPosition[] = "fvLightPosition";                 // float4, w = 1
static const char kParamThickness[] = "fThickness";                          // float
static const char kParamTexcoordV[] = "fTexcoordV";                          // float
static const char kParamInverseViewportWidth[] = "fInverseViewportWidth";    // float
static const char kParamInverseViewportHeight[] = "fInverseViewportHeight";  // float
static const char kParamRenderTargetMap[] = "RenderTargetMap";               // texture
static const char kParamDiffuseMap[] = "DiffuseMap";                         // texture
static const char kParamAlphaCutoff[] = "fAlphaCutoff";                      // float: texels below it are not drawn
static const char kParamTranslucent[] = "fTranslucent";  // float: 1 draws the shaded pass with the texture's alpha
static const char kParamFullbright[] = "fFullbright";    // float: 1 draws DiffuseMap unlit
static const char kParamChrome[] = "fChrome";            // float: 1 maps DiffuseMap from the normal on screen
static const char kParamFlatShade[] = "fFlatShade";      // float: 1 lights the whole surface alike
