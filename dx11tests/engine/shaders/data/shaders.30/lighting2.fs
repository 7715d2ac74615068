// The second lighting pass of the deferred 3.0 frame: the scene's directional light and an
// ambient term from the background colour over the whole G-buffer (slots 0, 1 and 4).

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

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

float4 main(PixelIn input) : SV_Target {
    const int3 texel = int3(input.position.xy, 0);
    if (depthBuffer.Load(texel).r >= 1.0) {
        return 0.0;
    }
    const float3 normal = normalize(surfaceNormal.Load(texel).xyz * 2.0 - 1.0);
    const float3 direction = normalize(mul(modelView, float4(lightDirection.xyz, 0.0)).xyz);
    const float diffuse = saturate(dot(normal, direction));
    return float4(lightColor.rgb * diffuse + backgroundColor.rgb * 0.25, 0.0);
}
