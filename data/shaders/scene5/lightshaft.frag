// Ray-marched light shaft at half resolution. The view ray from the camera through the
// fragment is marched from where it enters the light's volume (IS_BOX: the six
// light_frustum_planes, inside where dot(plane.xyz, p) + plane.w >= 0) to where it leaves it
// or meets the scene (the half-resolution linear depth); without IS_BOX from the camera to the
// fragment. lightshaft_parameters = (0, intensity, sample count n, 1 / n); every sample tests
// the shadow map, and the 4 x 4 ordered dither (BAYER_ARRAY) shifts the samples per pixel.
// The in-scattered light is light_color.xyz * light_color.w * intensity * (lit fraction) *
// (1 - exp(-0.05 * marched length)), written premultiplied with alpha 0.
in float4 v_world;
out float4 out_color { color(0) };
uniform float4 view_pos;
uniform float4 view_dir;
uniform sampler2D<float> gbuffer_depth_texture;
uniform sampler2DShadow<float> shadow_map;
uniform float4x4 shadow_matrix;
uniform float4 lightshaft_parameters;
uniform float4 light_color;
#if defined(IS_BOX)
uniform float4 light_frustum_planes[6];
#endif

const float kBayer[16] = {BAYER_ARRAY};

void main()
{
    float3 origin = view_pos.xyz;
    float3 to_fragment = v_world.xyz / v_world.w - origin;
    float fragment_distance = length(to_fragment);
    float3 direction = to_fragment / max(fragment_distance, 0.0001);
    float scene_depth = texelFetch(gbuffer_depth_texture, int2(gl_FragCoord.xy), 0).x;
    float scene_distance = scene_depth / max(dot(direction, normalize(view_dir.xyz)), 0.0001);

    float t_enter = 0.0;
    float t_exit = fragment_distance;
#if defined(IS_BOX)
    t_exit = scene_distance;
    [loop] for (int i = 0; i < 6; i++)
    {
        float4 plane = light_frustum_planes[i];
        float facing = dot(plane.xyz, direction);
        float height = dot(plane.xyz, origin) + plane.w;
        if (abs(facing) > 0.000001)
        {
            float t = -height / facing;
            if (facing > 0.0)
                t_enter = max(t_enter, t);
            else
                t_exit = min(t_exit, t);
        }
    }
#endif
    t_exit = min(t_exit, scene_distance);
    if (t_exit <= t_enter)
        discard;

    int x = int(gl_FragCoord.x) & 3;
    int y = int(gl_FragCoord.y) & 3;
    float dither = kBayer[y * 4 + x];
    int samples = int(lightshaft_parameters.z);
    float step_length = (t_exit - t_enter) * lightshaft_parameters.w;
    float lit = 0.0;
    [loop] for (int i = 0; i < samples; i++)
    {
        float3 p = origin + direction * (t_enter + (float(i) + dither) * step_length);
        float4 s = shadow_matrix * float4(p, 1.0);
        lit += texture(shadow_map, s.xyz / s.w);
    }
    float fraction = lit * lightshaft_parameters.w;
    float scattering = lightshaft_parameters.y * fraction * (1.0 - exp(-0.05 * (t_exit - t_enter)));
    out_color = float4(light_color.xyz * (light_color.w * scattering), 0.0);
}
