// One light of the deferred 3.0 frame, added into the lighting target: diffuse light in rgb and
// specular light in a, from the G-buffer (slots 0 to 3) and its depth (slot 4). POINT_LIGHT and
// SPOT_LIGHT select the falloff, otherwise the light is the scene's directional light;
// SHADOW_MAP darkens by shadow map 0 (slot 10); SPECIAL_DIFFUSE_CLAMP wraps the diffuse term.

// The scene's per-draw constants (2272 bytes). Matrices are the engine's, applied as mul(M, v):
// row_major where the engine writes one row per register, column_major where it writes them as stored.
cbuffer DrawConstants : register(b0) {
    row_major float4x4 modelViewProjection;
    row_major float4x4 modelView;
    row_major float4x4 model;
    row_major float4x4 inverseModel;  // stored as it is, read transposed: turns a normal
    row_major float4x4 shadowMatrix0;
    row_major float4x4 shadowMatrix1;
    float4 bones[96];                 // 32 skinning matrices of three rows
    float4 meshColor;
    float4 lightDirection;
    float4 lightColor;
    float4 viewDirection;             // negated
    float4 eyePosition;
    float4 backgroundColor;
    float4 lightPosition;             // w 1; 0 without a light
    float4 reserved127;
    float4 uvOffset;
    float4 timeFogDiffuseSpecular;    // time / 100 s, fog density, diffuse and specular intensity
    float4 reflectExponentTransparencyEnv;  // reflection, specular exponent, transparency, env-map weight
    float4 focusAlphaBlur;            // focus distance, node alpha, motion-blur flag; lights: w -1/radius^2
    float4 lightIntensity;            // light colour times intensity
    float4 viewport;                  // width, height, 1/width, 1/height
    float4 depthValues;               // far/(far-near), near*far/(near-far), near, far
    float4 spotAxis;
    row_major float4x4 inverseModelView;  // mul(inverseModelView, p) leaves view space
    float4 fresnel;                   // intensity, exponent, colour boost
    float4 spotValues;                // cos(half angle), 1/(1-cos(half angle))
};

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D surfaceColor : register(t0);
Texture2D surfaceNormal : register(t1);
Texture2D depthBuffer : register(t4);
Texture2D shadowMap : register(t10);

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

float4 main(PixelIn input) : SV_Target {
    const int3 texel = int3(input.position.xy, 0);
    const float depth = depthBuffer.Load(texel).r;
    const float viewDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float3 surfacePoint = input.viewRay * (viewDepth / max(abs(input.viewRay.z), 1e-6));
    const float4 normalSample = surfaceNormal.Load(texel);
    const float3 normal = normalize(normalSample.xyz * 2.0 - 1.0);

#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    const float3 toLight = input.lightOrigin - surfacePoint;
    const float3 direction = normalize(toLight);
    // 1 at the light, 0 at its radius (131.w = -1 / radius^2).
    float attenuation = saturate(1.0 + dot(toLight, toLight) * focusAlphaBlur.w);
#else
    const float3 direction = normalize(mul(modelView, float4(lightDirection.xyz, 0.0)).xyz);
    float attenuation = 1.0;
#endif
#ifdef SPOT_LIGHT
    const float cone = dot(-direction, input.lightAxis);
    attenuation *= saturate((cone - spotValues.x) * spotValues.y);
#endif
#ifdef SHADOW_MAP
    const float4 world = mul(model, mul(inverseModelView, float4(surfacePoint, 1.0)));
    const float4 shadowCoord = mul(shadowMatrix0, world);
    attenuation *= shadowMap.SampleCmpLevelZero(shadowCompare, shadowCoord.xy / shadowCoord.w, shadowCoord.z / shadowCoord.w);
#endif
#ifdef SPECIAL_DIFFUSE_CLAMP
    const float diffuse = saturate(dot(normal, direction) * 0.5 + 0.5);
#else
    const float diffuse = saturate(dot(normal, direction));
#endif
    const float3 halfway = normalize(direction - normalize(surfacePoint));
    const float exponent = max(normalSample.a * 128.0, 1.0);
    const float specular = pow(saturate(dot(normal, halfway)), exponent) * surfaceColor.Load(texel).a;
    const float3 color = lightIntensity.rgb * attenuation;
    return float4(color * diffuse, dot(color, float3(0.3, 0.59, 0.11)) * specular);
}
