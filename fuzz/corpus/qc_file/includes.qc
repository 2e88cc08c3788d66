$modelname "x.mdl"
$include "part.qci"
$include "PART.QCI"
$include "sub/case.qci"
$sequence "run" "run" fps 30
@@
$body body "ref"
$include "SUB/CASE.qci"
$include "Sub/Deep/LOOP.qci"
$include "part.qci"
@@
$cdtexture "tex"
$include "deep/loop.qci"
$include "deep/up.qci"
$include "../anims.qci"
@@
$include "../../model.qc"
$include "up.qci"
$include "up.qci"
$include "up.qci"
$include "up.qci"
@@
$include "loop.qci"
$include "../case.qci"
$animation a "a.smd"
@@
$sequence s a
$sequence idle "anims\idle.smd" fps 10
$include "anims.qci"
