// The forward surface of the earlier scenes: the colour texture lit by the scene's directional
// light, with the optional light map, mask, reflection, emission, shadow map and fog. The depth
// pre-pass (ZPREPASS) keeps only the alpha test. The vertex normals exist only for a material with
// a normal map (REFLECTION and LIGHTING together, as in the vertex shader); every other build lights
// the face's own normal.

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
Texture2D shadowMap : register(t10);

struct PixelIn {
    float4 position : SV_Position;
    float4 texCoord : TEXCOORD0;
    float3 worldPosition : TEXCOORD1;
    float4 shadowCoord : TEXCOORD2;
    float fog : TEXCOORD3;
#ifdef VERTEX_NORMALS
    float3 worldNormal : TEXCOORD4;
#endif
};

// The mesh's interpolated normal where it has one, else the face's from the change of the world
// position across the pixel, turned towards the eye.
float3 SurfaceNormal(PixelIn input) {
#ifdef VERTEX_NORMALS
    return normalize(input.worldNormal);
#else
    const float3 face = normalize(cross(ddx(input.worldPosition), ddy(input.worldPosition)));
    return dot(face, eyePosition.xyz - input.worldPosition) < 0.0 ? -face : face;
#endif
}

// 1 where the point is lit, 0 in shadow.
float ShadowFactor(float4 shadowCoord) {
    const float3 coord = shadowCoord.xyz / max(shadowCoord.w, 1e-6);
#if defined(RGB_ENCODED)
    // Depth packed into the colour channels of the map.
    const float stored = dot(shadowMap.Sample(pointClamp, coord.xy).rgb, float3(1.0, 1.0 / 255.0, 1.0 / 65025.0));
    return coord.z <= stored + 0.002 ? 1.0 : 0.0;
#elif defined(SOFT_SHADOW)
    const float2 texel = viewport.zw;
    float shaded = 0.0;
    [unroll] for (int i = 0; i < 4; ++i) {
        const float2 offset = float2(i & 1, i >> 1) * 2.0 - 1.0;
        shaded += shadowMap.SampleCmpLevelZero(shadowCompare, coord.xy + offset * texel, coord.z);
    }
    return shaded * 0.25;
#else
    return shadowMap.SampleCmpLevelZero(shadowCompare, coord.xy, coord.z);
#endif
}

float4 main(PixelIn input) : SV_Target {
    const float3 normal = SurfaceNormal(input);  // before the alpha test: derivatives need the whole quad
    float4 color = colorTexture.Sample(trilinearWrap, input.texCoord.xy);
#ifdef ALPHA_TEST
    clip(color.a - 0.5);
#endif
#ifdef ZPREPASS
    return float4(0.0, 0.0, 0.0, 0.0);
#else
    float diffuse = saturate(dot(normal, normalize(lightDirection.xyz))) * timeFogDiffuseSpecular.z;
#ifdef SHADOW_MAP
    diffuse *= ShadowFactor(input.shadowCoord);
#endif
    float3 shaded = color.rgb * (lightColor.rgb * diffuse + 0.2);
#ifdef LIGHTMAP
    shaded = color.rgb * lightmapTexture.Sample(trilinearClamp, input.texCoord.zw).rgb * 2.0;
#endif
#ifdef LIGHTING
    const float3 toEye = normalize(eyePosition.xyz - input.worldPosition);
    const float3 halfway = normalize(toEye + normalize(lightDirection.xyz));
    shaded += lightColor.rgb * pow(saturate(dot(normal, halfway)), max(reflectExponentTransparencyEnv.y, 1.0)) *
           timeFogDiffuseSpecular.w;
#endif
#ifdef REFLECTION
    const float3 reflected = reflect(-normalize(eyePosition.xyz - input.worldPosition), normal);
    shaded += reflectionTexture.Sample(trilinearWrap, reflected.xy * 0.5 + 0.5).rgb * reflectExponentTransparencyEnv.x;
#endif
#ifdef MASK
    color.a *= maskTexture.Sample(trilinearWrap, input.texCoord.xy).r;
#endif
#ifdef EMISSION
    shaded += emissionTexture.Sample(trilinearWrap, input.texCoord.xy).rgb;
#endif
    shaded = lerp(backgroundColor.rgb, shaded, input.fog);
    return float4(shaded, color.a * focusAlphaBlur.y);
#endif
}
