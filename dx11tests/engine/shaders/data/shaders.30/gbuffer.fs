// Opaque surfaces of the 3.0 scene into the four G-buffer targets: colour and specular intensity;
// view-space normal and specular exponent; light-mapped, reflected and emissive colour; and the
// surface's reflection intensity and transparency. The depth pre-pass (ZPREPASS) keeps only the
// alpha test. The vertex normals exist only for a material with a normal map (REFLECTION and
// LIGHTING together, as in the vertex shader); every other build stores the face's own normal.

#if defined(REFLECTION) && defined(LIGHTING)
#define VERTEX_NORMALS
#endif

#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D colorTexture : register(t0);
Texture2D lightmapTexture : register(t1);
Texture2D maskTexture : register(t2);
Texture2D reflectionTexture : register(t3);
Texture2D emissionTexture : register(t4);
TextureCube environmentMap0 : register(t8);
TextureCube environmentMap1 : register(t9);

struct PixelIn {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
    float3 worldPosition : TEXCOORD2;
#ifdef VERTEX_NORMALS
    float3 viewNormal : TEXCOORD3;
#endif
};

// The view-space normal: the mesh's interpolated one where it has one, else the face's from the
// change of the view-space position across the pixel, turned towards the eye.
float3 SurfaceNormal(PixelIn input) {
#ifdef VERTEX_NORMALS
    return normalize(input.viewNormal);
#else
    const float3 face = normalize(cross(ddx(input.viewPosition), ddy(input.viewPosition)));
    return dot(face, input.viewPosition) > 0.0 ? -face : face;
#endif
}

struct GBuffer {
    float4 color : SV_Target0;
    float4 normal : SV_Target1;
    float4 emission : SV_Target2;
    float4 material : SV_Target3;
};

GBuffer main(PixelIn input) {
    const float3 normal = SurfaceNormal(input);  // before the alpha test: derivatives need the whole quad
    float4 color = colorTexture.Sample(trilinearWrap, input.texCoord);
#ifdef MASK
    color.a *= maskTexture.Sample(trilinearWrap, input.texCoord).r;
#endif
#ifdef ALPHA_TEST
    clip(color.a - 0.5);
#endif
    GBuffer output;
    output.color = float4(color.rgb, timeFogDiffuseSpecular.w);
    output.normal = float4(normal * 0.5 + 0.5, saturate(reflectExponentTransparencyEnv.y / 128.0));
    float3 emitted = 0.0;
#ifdef LIGHTMAP
    emitted += color.rgb * lightmapTexture.Sample(trilinearClamp, input.texCoord).rgb;
#endif
#ifdef REFLECTION
    const float3 toPoint = normalize(input.worldPosition - eyePosition.xyz);
    const float3 direction = reflect(toPoint, normalize(mul(inverseModelView, float4(normal, 0.0)).xyz));
    const float3 environment = lerp(environmentMap1.Sample(trilinearClamp, direction).rgb,
                                    environmentMap0.Sample(trilinearClamp, direction).rgb,
                                    reflectExponentTransparencyEnv.w);
    emitted += environment * reflectionTexture.Sample(trilinearWrap, input.texCoord).r * reflectExponentTransparencyEnv.x;
#endif
#ifdef EMISSION
    emitted += emissionTexture.Sample(trilinearWrap, input.texCoord).rgb;
#endif
    output.emission = float4(emitted, 1.0);
    output.material = float4(reflectExponentTransparencyEnv.x, reflectExponentTransparencyEnv.z, focusAlphaBlur.y, 1.0);
#ifdef ZPREPASS
    output.color = 0.0;
#endif
    return output;
}
