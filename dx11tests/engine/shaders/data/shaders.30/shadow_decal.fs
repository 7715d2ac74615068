// The shadow decal of the deferred 3.0 frame, multiplied into the composite: 1 where the point
// behind the pixel (depth at slot 0) is lit in shadow map 0 (slot 1), darker where it is not.

// The scene's per-draw constants (2272 bytes); matrices are uploaded transposed unless noted.
cbuffer DrawConstants : register(b0) {
    float4x4 modelViewProjection;
    float4x4 modelView;
    float4x4 model;
    float4x4 inverseModel;            // uploaded as it is: mul(inverseModel, n) turns a normal
    float4x4 shadowMatrix0;
    float4x4 shadowMatrix1;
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
    float4x4 inverseModelView;        // uploaded as it is: mul(inverseModelView, p) leaves view space
    float4 fresnel;                   // intensity, exponent, colour boost
    float4 spotValues;                // cos(half angle), 1/(1-cos(half angle))
};

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D depthBuffer : register(t0);
Texture2D shadowMap : register(t1);

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

static const float kShadowDarkness = 0.5;

float4 main(PixelIn input) : SV_Target {
    const float depth = depthBuffer.Load(int3(input.position.xy, 0)).r;
    const float viewDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float3 surfacePoint = input.viewRay * (viewDepth / max(abs(input.viewRay.z), 1e-6));
    const float4 world = mul(mul(inverseModelView, float4(surfacePoint, 1.0)), model);
    const float4 shadowCoord = mul(world, shadowMatrix0);
    const float litFraction = shadowMap.SampleCmpLevelZero(shadowCompare, shadowCoord.xy / shadowCoord.w, shadowCoord.z / shadowCoord.w);
    return float4(lerp(kShadowDarkness, 1.0, litFraction).xxx, 1.0);
}
