// The lit scene from the G-buffer: surface colour times the accumulated diffuse light, plus the
// specular light weighted by the surface's specular intensity, plus the light-mapped and emissive
// colour. Where no surface was drawn (depth 1) the lighting target holds the sky as it is.
Texture2D surfaceColor : register(t0);  // G-buffer 1: colour, a = specular intensity
Texture2D emission : register(t2);      // G-buffer 3: light-mapped and emissive colour
Texture2D lighting : register(t3);      // rgb diffuse light, a specular light; or the sky
Texture2D depthBuffer : register(t4);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    const int3 texel = int3(position.xy, 0);
    const float4 light = lighting.Load(texel);
    if (depthBuffer.Load(texel).r >= 1.0) {
        return float4(light.rgb, 1.0);
    }
    const float4 surface = surfaceColor.Load(texel);
    return float4(surface.rgb * light.rgb + light.a * surface.a + emission.Load(texel).rgb, 1.0);
}
