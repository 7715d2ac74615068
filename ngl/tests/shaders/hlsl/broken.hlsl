// Does not compile: an undeclared name.
float4 fragment_main() : SV_Target
{
    return undeclared_colour;
}
