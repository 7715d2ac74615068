// refused
0: input attribute mapping not set!
