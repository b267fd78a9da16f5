#!/bin/sh
# A speech engine for speech-dispatcher's generic module that speaks nothing but takes as long as a voice
# would (SPEAK_CHAR_S seconds a character), and logs when each text begins and whether it ended; a text
# that the screen reader stopped has no END line.
log=${SPEAK_LOG:-/tmp/speak.log}
text=$1
per=${SPEAK_CHAR_S:-0.06}
d=$(awk -v n=${#text} -v p=$per 'BEGIN { d = n * p; if (d < 0.15) d = 0.15; printf "%.3f", d }')
echo "START $(date +%s.%N) $$ $text" >>"$log"
sleep "$d"
echo "END $(date +%s.%N) $$" >>"$log"
