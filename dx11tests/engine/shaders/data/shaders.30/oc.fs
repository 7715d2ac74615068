// The occlusion query of a light's lens flare: only the samples count, the colour is masked.
float4 main(float4 position : SV_Position) : SV_Target {
    return 0.0;
}
