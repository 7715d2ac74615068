#if defined(A) || (1 << 3) / 2 % 3 != ~4 && -1 >= +2
#elif 0x1F == 037u
#else
#endif
#ifdef B junk
#ifndef C
#endif
#endif
#line 7 2
__FILE__
