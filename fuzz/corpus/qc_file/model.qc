$modelname "x.mdl"
$cd "."
$cdtexture "tex"
$body body "ref"
$bodygroup arms { studio "arms" blank }
$include "part.qci"
$sequence "run" "anims/run" fps 30 loop ACT_RUN 1 { event 1004 5 "x" }
$sequence "idle" {
 "anims\idle.smd"
 fps 30
}
$animation a "a.smd"
$sequence s a
// comment
/* block
 comment */
$hbox 0 "b" 1 2 3 4 5 6
$texrendermode "{leaf.bmp" masked
$texrendermode chrome.bmp chrome
$texrendermode glow.bmp
$body b2 "ref2"
