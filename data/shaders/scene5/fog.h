// Distance and height fog of the final pass: the fog amount grows linearly from view distance
// fog_parameters1.y at the rate fog_parameters1.z, is capped at fog_parameters1.w, and thins
// above the height fog_parameters2.y at the rate fog_parameters2.z; fog_color.w scales it.
// The defaults (1, 0, 0, 1) give no fog.
#if defined(TYPE_fragment)
uniform float4 fog_color;
uniform float4 fog_parameters1;
uniform float4 fog_parameters2;

float3 ApplyFog(float3 color, float view_distance, float height)
{
    float amount = clamp((view_distance - fog_parameters1.y) * fog_parameters1.z, 0.0, fog_parameters1.w);
    amount *= Saturate(1.0 - (height - fog_parameters2.y) * fog_parameters2.z);
    return mix(color, fog_color.xyz, Saturate(amount * fog_color.w));
}
#endif
