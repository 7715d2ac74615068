#define A A B
#define B A
A
#define E(a) ## a
E(1)
#define H(x) defined(x)
#if H(A)
#endif
#foo


/* open