// GlimvarToon.fx: cel shading with dark outlines in four passes (the format: README.md).
//
//   P0  the sky box from EnvironmentMap into the off-screen picture, alpha 0: "no model".
//       Drawn solid, it also wipes the previous frame's picture.
//   P1  the model into the off-screen picture: alpha = closeness to the camera. Max
//       blending keeps the nearest surface of each pixel whatever the triangle order, as
//       the frame draws this pass without a depth test.
//   P2  on screen, no depth: the model pushed out along its normals by OutlineOuterShare of
//       fThickness pixels, flat in EdgeColor. P3 covers all but that rim: the outer part
//       of the outline.
//   P3  on screen, with depth: toon shading from shadeMap (u = N.L, v = fTexcoordV) times
//       DiffuseMap, darkened to EdgeColor within the rest of fThickness of a step in the
//       off-screen picture's closeness: the inner part of the outline on the silhouette
//       and where one part of the model passes in front of another.
//
// An alpha-tested material (fAlphaCutoff above 0) is drawn by P1 to P3 only where the alpha
// of DiffuseMap reaches the cut-off, so the background shows through what it cuts out. A
// translucent one (fTranslucent 1) has no closeness and no outline: P3 alone draws it, with
// the texture's alpha, which the model draw blends over what is behind (or adds to it). P3
// draws a fullbright material (fFullbright 1) in DiffuseMap's own colours, a flat-shaded one
// (fFlatShade 1) at one light level whatever its normals, and maps a chrome one's DiffuseMap
// (fChrome 1) from the surface's normal as the camera sees it, so it changes with the view.
//
// Drawn in wireframe, the off-screen picture holds only wires, so every wire would find a
// "step" beside it. The model passes tell wires from filled triangles (by Corner) and
// then outline only the wires where the surface turns away from the camera, the rim that
// the silhouette and the depth steps lie on; every other wire keeps its toon colour.

shared {
uniform mat4 matViewProjection;
uniform mat4 matWorldView;
uniform mat4 matProjection;
uniform mat4 matWorldViewProjection;
uniform vec4 vViewPosition;
uniform vec4 EdgeColor;
uniform vec4 fvLightPosition;
uniform float fThickness;
uniform float fTexcoordV;
uniform float fAlphaCutoff;  // P1-P3 draw no texel of DiffuseMap whose alpha is below it: 0 cuts nothing
uniform float fTranslucent;  // 1: P1 and P2 draw nothing, P3 writes DiffuseMap's alpha (the frame blends it)
uniform float fFullbright;   // 1: P3 takes no shade from the light
uniform float fChrome;       // 1: P3 maps DiffuseMap from the normal on screen, not from the texture coordinates
uniform float fFlatShade;    // 1: P3 lights every point at FlatShadeLight
uniform float fInverseViewportWidth;
uniform float fInverseViewportHeight;
uniform samplerCube EnvironmentMap;
uniform sampler2D shadeMap;
uniform sampler2D RenderTargetMap;
uniform sampler2D DiffuseMap;

// Share of fThickness drawn outside the silhouette by P2; the rest lies inside, from P3.
const float OutlineOuterShare = 0.5;
// Closeness step (alpha units) that counts as an edge, over the surface's own slope.
const float EdgeStep = 0.02;
// Closeness is 0.5 at the depth of the model's origin and changes by ClosenessScale per
// unit of depth relative to that depth: +-25% of it spread over the alpha channel's 8 bits.
const float ClosenessScale = 2.0;

float Closeness(float viewDepth)
{
    float originDepth = max(matWorldView[3].z, 1.0);
    return clamp(0.5 - ClosenessScale * (viewDepth - originDepth) / originDepth, 1.0 / 255.0, 1.0);
}

// Where a flat-shaded surface samples shadeMap (u = N.L).
const float FlatShadeLight = 0.8;

// Below this |cos| between the surface normal and the direction to the camera, a wire lies
// on the rim of the model and is outlined.
const float RimCosine = 0.15;

// Each triangle's own three vertices (vertex 3t + k is its corner k), as a unit vector:
// interpolated over a filled triangle every component changes across the screen; along a
// wire, the corner opposite it stays exactly 0.
vec3 Corner(int vertexId)
{
    int k = vertexId % 3;
    return vec3(k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0);
}

float Rim(vec3 viewPosition, vec3 viewNormal)
{
    return abs(dot(normalize(viewNormal), normalize(-viewPosition))) < RimCosine ? 1.0 : 0.0;
}
}

// ---- P0: sky box -------------------------------------------------------------------------

vertex SkyVS {
in vec3 inPosition;
out vec3 skyDirection;

void main()
{
    // Centred on the camera and pushed onto the far plane: the sky never comes nearer.
    skyDirection = inPosition;
    vec4 clip = matViewProjection * vec4(inPosition + vViewPosition.xyz, 1.0);
    gl_Position = vec4(clip.xy, clip.w * 0.99999, clip.w);
}
}

fragment SkyFS {
in vec3 skyDirection;
out vec4 outColor;

void main()
{
    outColor = vec4(texture(EnvironmentMap, skyDirection).rgb, 0.0);
}
}

// ---- P1: closeness picture ---------------------------------------------------------------

vertex ClosenessVS {
in vec3 inPosition;
in vec2 inTexCoord;
out float viewDepth;
out vec2 texCoord;

void main()
{
    gl_Position = matWorldViewProjection * vec4(inPosition, 1.0);
    viewDepth = (matWorldView * vec4(inPosition, 1.0)).z;
    texCoord = inTexCoord;
}
}

fragment ClosenessFS {
in float viewDepth;
in vec2 texCoord;
out vec4 outColor;

void main()
{
    if (texture(DiffuseMap, texCoord).a < fAlphaCutoff || fTranslucent > 0.0)
        discard;
    // Colour 0 leaves the sky's colour under max blending; alpha takes the nearest.
    outColor = vec4(0.0, 0.0, 0.0, Closeness(viewDepth));
}
}

// ---- P2: outer outline -------------------------------------------------------------------

vertex OutlineVS {
in vec3 inPosition;
in vec3 inNormal;
in vec2 inTexCoord;
noperspective out vec3 corner;
out vec3 viewPosition;
out vec3 viewNormal;
out vec2 texCoord;

void main()
{
    corner = Corner(gl_VertexID);
    texCoord = inTexCoord;
    viewPosition = (matWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (matWorldView * vec4(inNormal, 0.0)).xyz;
    vec4 clip = matWorldViewProjection * vec4(inPosition, 1.0);
    vec2 pixel = vec2(fInverseViewportWidth, fInverseViewportHeight);
    // The normal's direction on screen, in pixels.
    vec2 direction = (matWorldViewProjection * vec4(inNormal, 0.0)).xy / pixel;
    float extent = length(direction);
    if (extent > 1e-6)
        clip.xy += direction / extent * (fThickness * OutlineOuterShare) * 2.0 * pixel * clip.w;
    gl_Position = clip;
}
}

fragment OutlineFS {
noperspective in vec3 corner;
in vec3 viewPosition;
in vec3 viewNormal;
in vec2 texCoord;
out vec4 outColor;

void main()
{
    if (texture(DiffuseMap, texCoord).a < fAlphaCutoff || fTranslucent > 0.0)
        discard;
    // A wire away from the rim draws no outline.
    bool wire = min(min(fwidth(corner.x), fwidth(corner.y)), fwidth(corner.z)) == 0.0;
    if (wire && Rim(viewPosition, viewNormal) == 0.0)
        discard;
    outColor = EdgeColor;
}
}

// ---- P3: toon shading and inner outline --------------------------------------------------

vertex ToonVS {
in vec3 inPosition;
in vec3 inNormal;
in vec2 inTexCoord;
out vec3 viewPosition;
out vec3 viewNormal;
out vec3 viewLight;
out vec2 texCoord;
noperspective out vec3 corner;

void main()
{
    corner = Corner(gl_VertexID);
    gl_Position = matWorldViewProjection * vec4(inPosition, 1.0);
    viewPosition = (matWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (matWorldView * vec4(inNormal, 0.0)).xyz;
    // view = (view * projection) * projection^-1, in the row-vector convention.
    mat4 view = inverse(matProjection) * matViewProjection;
    viewLight = (view * fvLightPosition).xyz;
    texCoord = inTexCoord;
}
}

fragment ToonFS {
in vec3 viewPosition;
in vec3 viewNormal;
in vec3 viewLight;
in vec2 texCoord;
noperspective in vec3 corner;
out vec4 outColor;

const vec2 Around[8] = vec2[8](vec2(1.0, 0.0), vec2(0.7071, 0.7071), vec2(0.0, 1.0), vec2(-0.7071, 0.7071),
                               vec2(-1.0, 0.0), vec2(-0.7071, -0.7071), vec2(0.0, -1.0), vec2(0.7071, -0.7071));

// 1 where the off-screen picture, within the inner outline width of this pixel, holds
// something farther than this surface by more than its own slope explains: sky or a part
// of the model behind.
float InnerOutline(float closeness)
{
    vec2 pixel = vec2(fInverseViewportWidth, fInverseViewportHeight);
    vec2 here = gl_FragCoord.xy * pixel;
    float width = max(fThickness * (1.0 - OutlineOuterShare), 1.0);
    float slope = length(vec2(dFdx(closeness), dFdy(closeness)));
    float edge = 0.0;
    for (int ring = 1; ring <= 2; ++ring) {
        float radius = width * float(ring) * 0.5;
        float limit = closeness - EdgeStep - slope * radius * 1.5;
        for (int i = 0; i < 8; ++i) {
            if (texture(RenderTargetMap, here + Around[i] * radius * pixel).a < limit)
                edge = 1.0;
        }
    }
    return edge;
}

void main()
{
    bool wire = min(min(fwidth(corner.x), fwidth(corner.y)), fwidth(corner.z)) == 0.0;
    vec3 toCamera = -viewPosition;
    vec3 normal = normalize(viewNormal);
    // Wires of the far side, facing away beyond the rim, would hide what lies behind them.
    if (wire && dot(normal, normalize(toCamera)) < -RimCosine)
        discard;
    if (dot(normal, toCamera) < 0.0)
        normal = -normal;
    vec3 toLight = normalize(viewLight - viewPosition);
    float lit = fFlatShade > 0.0 ? FlatShadeLight : clamp(dot(normal, toLight), 0.0, 1.0);
    vec3 shade = fFullbright > 0.0 ? vec3(1.0) : texture(shadeMap, vec2(lit, fTexcoordV)).rgb;
    // Chrome: the sphere of normals facing the camera spread over the texture, up at its top.
    vec2 chrome = vec2(0.5 + 0.5 * normal.x, 0.5 - 0.5 * normal.y);
    vec4 texel = texture(DiffuseMap, fChrome > 0.0 ? chrome : texCoord);
    if (texel.a < fAlphaCutoff)
        discard;
    vec3 color = shade * texel.rgb;
    // A wire is outlined on the rim only: the off-screen picture around it is mostly sky. A
    // translucent surface is not in that picture, so it has no inner outline.
    float edge = 0.0;
    if (fTranslucent == 0.0)
        edge = wire ? Rim(viewPosition, viewNormal) : InnerOutline(Closeness(viewPosition.z));
    outColor = vec4(mix(color, EdgeColor.rgb, edge), fTranslucent > 0.0 ? texel.a : 1.0);
}
}

technique TShader {
    pass P0 {
        vertex = SkyVS;
        fragment = SkyFS;
        FillMode = Solid;
        AlphaBlendEnable = false;
        sampler EnvironmentMap { MinFilter = Linear; MagFilter = Linear; MipFilter = None;
                                 AddressU = Clamp; AddressV = Clamp; AddressW = Clamp; }
    }
    pass P1 {
        vertex = ClosenessVS;
        fragment = ClosenessFS;
        AlphaBlendEnable = true;
        BlendOp = Max;
        SrcBlend = One;
        DestBlend = One;
    }
    pass P2 {
        vertex = OutlineVS;
        fragment = OutlineFS;
        AlphaBlendEnable = false;
    }
    pass P3 {
        vertex = ToonVS;
        fragment = ToonFS;
        AlphaBlendEnable = false;
        sampler shadeMap { MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp; }
        sampler DiffuseMap { MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; }
        sampler RenderTargetMap { MinFilter = Point; MagFilter = Point; MipFilter = None;
                                  AddressU = Clamp; AddressV = Clamp; }
    }
}
