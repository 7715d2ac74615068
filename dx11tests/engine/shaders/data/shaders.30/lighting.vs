// A light volume of the deferred 3.0 frame (sphere or cone, positions only, drawn with the quad's
// one-element layout): its clip position, its view-space position (the ray that the pixel shader
// rebuilds the lit point along) and the light's view-space origin and axis.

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

struct VertexOut {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = mul(modelViewProjection, float4(position, 1.0));
    output.viewRay = mul(modelView, float4(position, 1.0)).xyz;
    // The volume's model matrix has the light at its origin and the spot axis along its z.
    output.lightOrigin = mul(modelView, float4(0.0, 0.0, 0.0, 1.0)).xyz;
    output.lightAxis = normalize(mul(modelView, float4(0.0, 0.0, 1.0, 0.0)).xyz + 1e-6);
    return output;
}
