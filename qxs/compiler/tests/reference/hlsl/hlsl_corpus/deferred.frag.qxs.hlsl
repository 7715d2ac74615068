float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

cbuffer cb0 : register(b0)
{
   float4 exposure;
};

cbuffer cb1 : register(b1)
{
   float4x4 view_rotation;
};

struct qxs_d3d_input_layout_type__
{
   float3 v_dir : v_dir;
   float2 v_uv : v_uv;
};

struct qxs_d3d_output_layout_type__
{
   float4 glow : SV_TARGET1;
   float4 result : SV_TARGET0;
};

Texture2D gbuffer : register(t0);
SamplerState gbuffer__qxs_sampler__ : register(s0);

TextureCube sky : register(t1);
SamplerState sky__qxs_sampler__ : register(s1);

TextureCube point_shadow : register(t2);
SamplerComparisonState point_shadow__qxs_sampler__ : register(s2);

Texture2D noise : register(t3);
SamplerState noise__qxs_sampler__ : register(s3);

static const float scale = 0.5;
float4 gbufferTexel(
float4 gl_FragCoord)
{
   return gbuffer.Load(int3(gl_FragCoord.xy,0));
}

float3 edge(float2 uv,
float4 gl_FragCoord)
{
   float4 g = noise.Gather(noise__qxs_sampler__, uv);
   float4 r = noise.SampleLevel(noise__qxs_sampler__, uv, 0.0);
   float4 f = noise.Load(int3(((int2)(gl_FragCoord.xy)), 0));
   return g.xyz+r.rgb+f.xyz;
}

float3 facing(
bool gl_FrontFacing)
{
   return gl_FrontFacing ? float3(1.0,1.0,1.0) : float3(0.0,0.0,0.0);
}

void writeGlow(float4 value,
inout qxs_d3d_input_layout_type__ _qxs_d3d_input_, inout qxs_d3d_output_layout_type__ _qxs_d3d_output_)
{
   _qxs_d3d_output_.glow = value*float4(_qxs_d3d_input_.v_uv.x,_qxs_d3d_input_.v_uv.y,1.0,1.0);
}

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float4 base = gbufferTexel(gl_FragCoord);
   float3 dir = (mul(view_rotation,float4(_qxs_d3d_input_.v_dir,0.0))).xyz;
   min16float4 env = ((min16float4)(sky.Sample(sky__qxs_sampler__, dir)));
   float lit = __qxs_sample_cube_depth__(point_shadow, point_shadow__qxs_sampler__, float4(dir,base.w));
   float3x3 rotation = transpose(float3x3(transpose(view_rotation)[0].xyz,transpose(view_rotation)[1].xyz,transpose(view_rotation)[2].xyz));
   float3 turned = mul(rotation,dir);
   float4 column = transpose(view_rotation)[1];
   writeGlow(column, _qxs_d3d_input_, _qxs_d3d_output_);
   _qxs_d3d_output_.result = float4(base.xyz*lit*scale+((float3)(env.xyz))+edge(_qxs_d3d_input_.v_uv, gl_FragCoord)+facing(gl_FrontFacing)+turned,exposure.x);
   return _qxs_d3d_output_;
}

