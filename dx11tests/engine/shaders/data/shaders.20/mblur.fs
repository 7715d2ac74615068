// The velocity pass of motion blur: the screen motion since the previous frame, stored as
// 0.5 + velocity / 2 so that the target's clear colour (0.5, 0.5) means none.
float4 main(float4 position : SV_Position, float4 current : TEXCOORD0, float4 previous : TEXCOORD1) : SV_Target {
    const float2 velocity = current.xy / max(current.w, 1e-6) - previous.xy / max(previous.w, 1e-6);
    return float4(saturate(velocity * 0.5 + 0.5), 0.0, 1.0);
}
