// The lens flare of a light: five quads strung along the line from the light's screen position
// through the centre of the screen (each vertex's z is its place on that line), sized in screen
// units. 3.0 vertex layout.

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
    column_major float4x4 inverseModelView;  // stored as it is: mul(inverseModelView, p) leaves view space
    float4 fresnel;                   // intensity, exponent, colour boost
    float4 spotValues;                // cos(half angle), 1/(1-cos(half angle))
};

struct VertexIn {
    float2 texCoord : TEX_COORD0;
    float3 position : POSITION;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(VertexIn input) {
    const float4 light = mul(modelViewProjection, float4(lightPosition.xyz, 1.0));
    const float2 screen = light.xy / max(abs(light.w), 1e-6);
    const float2 centre = lerp(screen, -screen, input.position.z);
    const float aspect = viewport.y * viewport.z;
    VertexOut output;
    output.position = float4(centre + input.position.xy * float2(aspect, 1.0), 0.0, 1.0);
    output.texCoord = input.texCoord;
    return output;
}
