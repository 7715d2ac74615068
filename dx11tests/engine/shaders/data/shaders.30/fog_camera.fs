// A light shaft with the camera inside the cone: as the shaft seen from outside, but the scattering
// runs from the eye to the scene's depth (slot 1), since the near side of the cone is behind the
// camera.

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

Texture2D spotTexture : register(t0);
Texture2D depthBuffer : register(t1);

struct PixelIn {
    float4 position : SV_Position;
    float4 projected : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
    float3 worldPosition : TEXCOORD2;
};

static const float kDensity = 0.15;

float4 main(PixelIn input) : SV_Target {
    const float depth = depthBuffer.Load(int3(input.position.xy, 0)).r;
    const float sceneDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float thickness = saturate(min(sceneDepth, abs(input.viewPosition.z)) * 0.1);
    const float2 coord = input.projected.xy / max(input.projected.w, 1e-6);
    const float3 spot = spotTexture.Sample(trilinearClamp, coord + timeFogDiffuseSpecular.x * float2(0.3, 0.1)).rgb;
    const float3 toLight = lightPosition.xyz - eyePosition.xyz;
    const float falloff = saturate(1.0 + dot(toLight, toLight) * focusAlphaBlur.w);
    return float4(spot * lightIntensity.rgb, kDensity * thickness * falloff);
}
