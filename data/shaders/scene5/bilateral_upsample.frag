// Composites the half-resolution transparency over "lighting". The four half-resolution texels
// around the pixel are weighted bilinearly and by how close their depth is to the nearest of
// the four, so transparent colour does not bleed across depth edges into the background.
// inv_resolution = (width / 2, height / 2, 2 / width, 2 / height).
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> color_texture;
uniform sampler2D<float> input_texture;
uniform float4 inv_resolution;

void main()
{
    float2 texel = v_uv * inv_resolution.xy - 0.5;
    float2 base = floor(texel);
    float2 f = texel - base;
    int2 i = int2(base);
    int2 limit = int2(inv_resolution.xy) - int2(1, 1);
    int x0 = clamp(i.x, 0, limit.x);
    int y0 = clamp(i.y, 0, limit.y);
    int x1 = clamp(i.x + 1, 0, limit.x);
    int y1 = clamp(i.y + 1, 0, limit.y);
    float d00 = texelFetch(input_texture, int2(x0, y0), 0).x;
    float d10 = texelFetch(input_texture, int2(x1, y0), 0).x;
    float d01 = texelFetch(input_texture, int2(x0, y1), 0).x;
    float d11 = texelFetch(input_texture, int2(x1, y1), 0).x;
    float nearest = min(min(d00, d10), min(d01, d11));
    float w00 = (1.0 - f.x) * (1.0 - f.y) / (0.01 + abs(d00 - nearest));
    float w10 = f.x * (1.0 - f.y) / (0.01 + abs(d10 - nearest));
    float w01 = (1.0 - f.x) * f.y / (0.01 + abs(d01 - nearest));
    float w11 = f.x * f.y / (0.01 + abs(d11 - nearest));
    float4 sum = texelFetch(color_texture, int2(x0, y0), 0) * w00 + texelFetch(color_texture, int2(x1, y0), 0) * w10 +
                 texelFetch(color_texture, int2(x0, y1), 0) * w01 + texelFetch(color_texture, int2(x1, y1), 0) * w11;
    out_color = sum / max(w00 + w10 + w01 + w11, 0.0001);
}
