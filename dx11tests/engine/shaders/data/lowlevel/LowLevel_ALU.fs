// The arithmetic test: every pixel traces its ray to a lit sphere and folds the hit point
// through a fixed number of fractal steps, so the cost per pixel is the same everywhere.
cbuffer ALUConstants : register(b0) {
    float4x4 rotation;
    // x pattern phase, y pattern frequency, z scroll, w aspect (width / height).
    float4 wave;
    float3 lightDir;
    float timeMs;
};

struct PixelIn {
    float4 position : SV_Position;
    float3 ray : TEXCOORD0;
    float4 color : COLOR0;
};

static const int kFoldSteps = 40;

float4 main(PixelIn input) : SV_Target {
    const float3 dir = normalize(input.ray);
    const float3 eye = mul(rotation, float4(0.0, 0.0, -3.0, 1.0)).xyz;
    // Unit sphere at the origin; a miss folds the point where the ray passes the sphere.
    const float b = dot(eye, dir);
    const float h = b * b - dot(eye, eye) + 1.0;
    const bool hit = h > 0.0;
    const float distance = hit ? -b - sqrt(h) : -b;
    const float3 p = eye + dir * distance;

    float3 q = p * wave.y + float3(0.0, 0.0, wave.z * 0.01);
    const float3 fold = float3(0.55, 0.45, 0.6 + 0.05 * sin(wave.x));
    float glow = 0.0;
    for (int i = 0; i < kFoldSteps; ++i) {
        q = abs(q) / max(dot(q, q), 0.001) - fold;
        glow += exp(-3.0 * abs(q.z));
    }
    const float3 base = 0.5 + 0.5 * cos(float3(0.0, 2.1, 4.2) + glow * 0.15 + wave.x * 0.1);

    const float3 normal = hit ? normalize(p) : -dir;
    const float diffuse = saturate(dot(normal, lightDir));
    const float specular = pow(saturate(dot(reflect(dir, normal), lightDir)), 24.0);
    const float pulse = 0.9 + 0.1 * sin(timeMs * 0.002 + length(p) * 6.0);
    const float3 lit = base * (0.25 + 0.75 * diffuse) * pulse + specular + input.color.rgb * 0.05;
    return float4(hit ? lit : lit * 0.3, 1.0);
}
