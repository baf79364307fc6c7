{S}
[a]=<!--one
two-->
[b]=x
{S}
[a]=dup
