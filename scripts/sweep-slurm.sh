#!/usr/bin/env bash
# A sweep spread over a Slurm job array: task K of N runs shard K/N of the
# sweep on one node with all its cores, and writes its own CSV.
#
#   sbatch --array=1-16 scripts/sweep-slurm.sh study.toml
#
# When every task has finished, merge the shards in order (one header):
#
#   { cat study-1.csv; for k in $(seq 2 16); do tail -n +2 study-$k.csv; done; } > study.csv
#
# A task that was stopped (time limit, node failure) is run again with the
# same command: --resume keeps the rows it had finished.
#SBATCH --job-name=dispmod-sweep
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=32
#SBATCH --time=02:00:00
#SBATCH --output=sweep-%A_%a.log
set -euo pipefail
sweep_file=${1:?usage: sbatch --array=1-N sweep-slurm.sh SWEEP.toml}
k=${SLURM_ARRAY_TASK_ID:?run as a Slurm array task}
n=${SLURM_ARRAY_TASK_COUNT:?run as a Slurm array task}
stem=$(basename "$sweep_file" .toml)
out="$stem-$k.csv"
resume=()
[ -f "$out" ] && resume=(--resume)
# zeph sweep, or dmsweep (the same command on its own) where zeph is not installed.
if command -v zeph >/dev/null 2>&1; then sweep=(zeph sweep); else sweep=(dmsweep); fi
"${sweep[@]}" "$sweep_file" --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --output "$out" "${resume[@]}"
