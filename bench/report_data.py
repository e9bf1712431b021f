"""What the benchmark report shows: its rows, the speed targets and the notes.

A row names a toolkit figure and its peers as (source, key): the source is a
step of report_runner.py, the key a Google Benchmark name or a peer's
(case, size). A key that a complete run does not produce stops the report,
so a benchmark renamed on one side cannot turn into an empty row.
"""


class Line:
    def __init__(self, function, size, what, toolkit, peers):
        self.function, self.size, self.what, self.toolkit, self.peers = function, size, what, toolkit, peers


def cpu_has(flag):
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            return any(line.startswith("flags") and flag in line.split() for line in cpuinfo)
    except OSError:
        return False


def table_lines():
    L = []
    gb, np_g = "gaussian", "py_gaussian"
    numpy64 = ("NumPy np.exp, float64", (np_g, ("numpy_gauss3_eval", "10000000")))
    numpy32 = ("NumPy np.exp, float32", (np_g, ("numpy_gauss3_eval_float32", "10000000")))
    for n, label in ((16384, "16,384"), (10000000, "10^7")):
        L.append(Line("gauss3_eval", label, "core, warm output", (gb, f"BM_gauss3_eval_rows/{n}"),
                      [("same evaluation with libm exp (C++)", (gb, f"BM_gauss3_eval_libm_exp/{n}")),
                       ("plain libm exp loop (C++)", (gb, f"BM_plain_exp_loop/{n}"))]))
    L.append(Line("gauss3_eval", "10^7", "core, warm output (fit range)", (gb, "BM_Exact_kernel"), [numpy64]))
    L.append(Line("gauss3_eval", "10^7", "end to end (embedded host)", (gb, "BM_Exact_module"), [numpy64]))
    L.append(Line("gauss3_eval_approx", "10^7", "core, warm output", (gb, "BM_Approx_kernel"),
                  [("gauss3_eval core", (gb, "BM_Exact_kernel")), numpy64, numpy32,
                   ("streaming read+write of the same bytes, 1 thread", (gb, "BM_stream_bandwidth"))]))
    # The divider's floor for any kernel dividing twice per sample; the
    # benchmark measures it with AVX-512 divisions, so only where they exist.
    divisions = ([("two exact divisions per sample alone (AVX-512)", (gb, "BM_two_divisions_cached"))]
                 if cpu_has("avx512f") else [])
    L.append(Line("gauss3_eval_approx", "16,384", "core, cached", (gb, "BM_Approx_kernel_cached"),
                  [("gauss3_eval core, cached", (gb, "BM_Exact_kernel_cached")), *divisions]))
    for path, isa in enumerate(("SSE2", "AVX2", "AVX-512")):
        L.append(Line("gauss3_eval_approx", "10^7", f"core, {isa} path forced", (gb, f"BM_Approx_kernel_path/{path}"),
                      [("gauss3_eval core", (gb, "BM_Exact_kernel"))]))
    L.append(Line("gauss3_eval_approx", "10^7", "end to end (embedded host)", (gb, "BM_Approx_module"),
                  [("gauss3_eval end to end", (gb, "BM_Exact_module")), numpy64, numpy32]))
    numpy_d = ("NumPy (stack, matmul)", (np_g, ("numpy_accum_derivs3", "1000000")))
    L.append(Line("accum_derivs3", "10^6", "core", (gb, "BM_Derivs_kernel"), [numpy_d]))
    L.append(Line("accum_derivs3", "10^6", "end to end (embedded host)", (gb, "BM_Derivs_module"), [numpy_d]))

    nb, np_n = "normality", "py_normality"
    for n, label in ((1000000, "10^6"), (10000000, "10^7")):
        stat = ("NumPy statistic (same formula)", (np_n, ("numpy_statistic", str(n))))
        anderson = ("SciPy stats.anderson (sorts, estimates)", (np_n, ("scipy.stats.anderson", str(n))))
        L.append(Line("normality_check", label, "statistic, presorted", (nb, f"BM_adtest_statistic/{n}"), [stat]))
        L.append(Line("normality_check", label, "whole test, presorted", (nb, f"BM_adtest_sorted_data/{n}"),
                      [stat, anderson]))
        L.append(Line("normality_check", label, "adtest, sorts a copy", (nb, f"BM_adtest_unsorted/{n}"),
                      [anderson]))

    tb, np_t = "tiffstack", "py_tiffstack"
    for pages in (100, 10000, 70000):
        label = f"{pages:,} pages"
        tifffile = ("tifffile len(pages)", (np_t, ("tifffile_len_pages", str(pages))))
        count_mapped = ("libtiff TIFFNumberOfDirectories, mapped",
                        (tb, f"BM_TIFFNumberOfDirectories/pages:{pages}/mapped:1"))
        count_read = ("libtiff TIFFNumberOfDirectories, unmapped",
                      (tb, f"BM_TIFFNumberOfDirectories/pages:{pages}/mapped:0"))
        L.append(Line("tiff_stack_dims", label, "count, mapped (as the module)",
                      (tb, f"BM_countStackSlices/pages:{pages}/mapped:1"), [count_mapped, tifffile]))
        L.append(Line("tiff_stack_dims", label, "count, unmapped (block reads)",
                      (tb, f"BM_countStackSlices/pages:{pages}/mapped:0"), [count_read]))
        L.append(Line("tiff_stack_dims", label, "whole probe: open, tags, count",
                      (tb, f"BM_readStackGeometry/pages:{pages}/mapped:1"), [tifffile, count_mapped]))

    skeletonize_3d = lambda volume: ("scikit-image skeletonize_3d", ("py_thinning", ("skeletonize_3d", volume)))
    for volume, label in (("ball", "ball 100^3"), ("tubes", "tubes 256x256x128"), ("blobs", "blobs 192^3")):
        L.append(Line("thin_volume", label, "fast driver", ("thinning", f"thin_fast/{volume}"),
                      [("straightforward driver (C++)", ("thinning_reference", f"thin_reference/{volume}")),
                       skeletonize_3d(volume)]))
    # The straightforward driver would take minutes here.
    L.append(Line("thin_volume", "vessels 1024x1024x256 (1 % object)", "fast driver",
                  ("thinning", "thin_fast/vessels"), [skeletonize_3d("vessels")]))

    for m, n in ((2000, 100), (2000, 500), (500, 1500)):
        size = f"{m}x{n}"
        blas = [(f"NumPy/BLAS {what}, {t} thread{'s' if t > 1 else ''}", (f"py_pair_blocks3_{t}", (case, size)))
                for what, case in (("X'X alone", "numpy_XtX_only"), ("whole formulation", "numpy_blas"))
                for t in (1, 2)]
        L.append(Line("pair_blocks3", f"M={m}, N={n}", "core, warm output",
                      ("pair_blocks3", f"BM_pair_blocks3_fill/M:{m}/N:{n}"), blas))
        L.append(Line("pair_blocks3", f"M={m}, N={n}", "core, warm output, one thread",
                      ("pair_blocks3", f"BM_pair_blocks3_fill_one_thread/M:{m}/N:{n}"), blas[0::2]))
        L.append(Line("pair_blocks3", f"M={m}, N={n}", "end to end (embedded host)",
                      ("pair_blocks3", f"BM_pair_blocks3_module/M:{m}/N:{n}"), blas[2:]))

    # From Octave: the .oct modules (sources octave, octave_huge) beside
    # Octave's own expressions and beside the .mex modules of build_mex.
    octaves = (("octave", "octave_mex", ""), ("octave_huge", "octave_mex_huge", ", huge pages"))
    for ctype, dtype, octave_class in (("double", "float64", "double"), ("float", "float32", "single")):
        label = f"10^8 {octave_class}s"
        numpy = ("NumPy np.where(np.isnan(x), v, x)", ("py_nanfill", ("numpy_where_isnan", f"100000000 {dtype}")))
        L.append(Line("fill_nan", label, "core, warm output, 2 threads", ("nanfill", f"BM_fillNaN<{ctype}>"),
                      [("memcpy, 2 threads", ("nanfill", f"BM_memcpy_two_threads<{ctype}>")), numpy]))
        L.append(Line("fill_nan", label, "end to end (embedded host)", ("nanfill", f"BM_fill_nan_embedded<{ctype}>"),
                      [numpy]))
    for octave_class in ("double", "single"):
        size = f"50000000 {octave_class}"
        for source, mex_source, pages in octaves:
            L.append(Line("fill_nan", f"5·10^7 {octave_class}s", f"end to end (from Octave{pages})",
                          (source, ("octave_fill_nan", size)),
                          [(f"Octave Y = X; Y(isnan(Y)) = v{pages}", (source, ("octave_isnan_assign", size))),
                           (f"fill_nan.mex from Octave{pages}", (mex_source, ("octave_fill_nan", size)))]))

    for m, n in ((5000, 5000), (20000, 2000)):
        size = f"{m}x{n}"
        numpy = ("NumPy broadcasting", ("py_offsets", ("numpy_broadcasting", size)))
        octave = [(f"Octave implicit expansion{pages}", (source, ("octave_implicit_expansion", size)))
                  for source, _, pages in octaves]
        L.append(Line("pairwise_offsets", f"m={m}, n={n}", "core, warm output",
                      ("offsets", f"BM_calcDiffMatrix/{m}/{n}"),
                      [("memset of the outputs (byte 0x5A), 1 thread", ("offsets", f"BM_write_memset/{m}/{n}")),
                       ("streaming stores (byte 0x5A), 1 thread", ("offsets", f"BM_write_streaming/{m}/{n}")),
                       numpy, *octave]))
        L.append(Line("pairwise_offsets", f"m={m}, n={n}", "end to end (embedded host)",
                      ("offsets", f"BM_pairwise_offsets_embedded/{m}/{n}"), [numpy, *octave]))
        for (source, mex_source, pages), peer in zip(octaves, octave):
            L.append(Line("pairwise_offsets", f"m={m}, n={n}", f"end to end (from Octave{pages})",
                          (source, ("octave_pairwise_offsets", size)),
                          [peer, (f"pairwise_offsets.mex from Octave{pages}",
                                  (mex_source, ("octave_pairwise_offsets", size)))]))

    # From Python: volkit's extensions beside the Python peers, in one run.
    def py(case, size):
        return ("python", (case, size))
    for volume, label in (("ball", "ball 100^3"), ("tubes", "tubes 256x256x128"), ("blobs", "blobs 192^3")):
        L.append(Line("thin_volume", label, "end to end (from Python)", py("volkit.thin_volume", volume),
                      [("scikit-image skeletonize_3d", py("skimage_skeletonize_3d", volume))]))
    L.append(Line("normality_check", "10^6", "sorts a copy, end to end (from Python)",
                  py("volkit.normality_check", "1000000"),
                  [("SciPy stats.anderson (sorts, estimates)", py("scipy.stats.anderson", "1000000"))]))
    for pages in (100, 10000, 70000):
        L.append(Line("tiff_stack_dims", f"{pages:,} pages", "whole probe (from Python)",
                      py("volkit.tiff_stack_dims", str(pages)),
                      [("tifffile len(pages)", py("tifffile_len_pages", str(pages)))]))
    L.append(Line("fill_nan", "10^7 doubles", "end to end (from Python)", py("volkit.fill_nan", "10000000"),
                  [("NumPy np.where(np.isnan(x), v, x)", py("numpy_where_isnan", "10000000"))]))
    L.append(Line("pairwise_offsets", "m=5000, n=5000", "end to end (from Python)",
                  py("volkit.pairwise_offsets", "5000x5000"),
                  [("NumPy broadcasting", py("numpy_broadcasting", "5000x5000"))]))
    L.append(Line("gauss3_eval", "10^7", "end to end (from Python)", py("volkit.gauss3_eval", "10000000"),
                  [("NumPy expression", py("numpy_gauss3_eval", "10000000"))]))
    L.append(Line("gauss3_eval", "1 sample", "per call (from Python)", py("volkit.gauss3_eval", "1 sample"),
                  [("NumPy np.exp of a one-element array", py("numpy_exp_one_element", "1 sample"))]))

    dk = "py_dask"
    L.append(Line("batch_stacks.py", "16 stacks 128x128x48", "LocalCluster, 2 worker processes",
                  (dk, ("batch", "16 stacks, workers=2")),
                  [("1 worker process (speed-up)", (dk, ("batch", "16 stacks, workers=1")))]))
    L.append(Line("volkit.dask.gauss3_eval", "1 sample per chunk", "per task, LocalCluster of 2 processes",
                  (dk, ("task", "1 sample")), [("volkit.gauss3_eval called directly", (dk, ("direct_call", "1 sample")))]))
    chunked = "50000000 doubles, chunks of 5000000"
    L.append(Line("volkit.dask.fill_nan", "5·10^7 doubles, 10 chunks", "chunked, da.store into memory",
                  (dk, ("chunked_fill_nan", chunked)),
                  [("volkit.fill_nan on the whole array", (dk, ("in_memory_fill_nan", chunked)))]))

    for source, mex_source, pages in octaves:
        L.append(Line("gauss3_eval", "10^6", f"end to end (from Octave{pages})",
                      (source, ("octave_gauss3_eval", "1000000")),
                      [(f"gauss3_eval.mex from Octave{pages}", (mex_source, ("octave_gauss3_eval", "1000000")))]))
    return L


# Speed targets of the function issues: toolkit / reference <= bound; a list
# of references means the fastest of them.
TARGETS = [
    *[(f"thin_volume fast driver at most a third of skeletonize_3d's time ({v})", ("thinning", f"thin_fast/{v}"),
       [("py_thinning", ("skeletonize_3d", v))], 0.33) for v in ("ball", "tubes", "blobs", "vessels")],
    *[(f"normality_check statistic at least 1.5x faster than the NumPy statistic (n = {n})", ("normality",
       f"BM_adtest_statistic/{n}"), [("py_normality", ("numpy_statistic", str(n)))], 1 / 1.5)
      for n in (1000000, 10000000)],
    *[(f"adtest (sorts a copy) at least 2x faster than scipy.stats.anderson (n = {n})", ("normality",
       f"BM_adtest_unsorted/{n}"), [("py_normality", ("scipy.stats.anderson", str(n)))], 0.5)
      for n in (1000000, 10000000)],
    *[(f"tiff_stack_dims count no slower than TIFFNumberOfDirectories ({p:,} pages, {m})",
       ("tiffstack", f"BM_countStackSlices/pages:{p}/mapped:{k}"),
       [("tiffstack", f"BM_TIFFNumberOfDirectories/pages:{p}/mapped:{k}")], 1.0)
      for k, m in ((1, "mapped"), (0, "unmapped")) for p in (100, 10000, 70000)],
    ("gauss3_eval_approx at least 4x faster than gauss3_eval (10^7, core)", ("gaussian", "BM_Approx_kernel"),
     [("gaussian", "BM_Exact_kernel")], 0.25),
    ("gauss3_eval_approx at least 4x faster than gauss3_eval (10^7, end to end)", ("gaussian", "BM_Approx_module"),
     [("gaussian", "BM_Exact_module")], 0.25),
    ("gauss3_eval_approx at least 4x faster than gauss3_eval (16,384, cached)", ("gaussian", "BM_Approx_kernel_cached"),
     [("gaussian", "BM_Exact_kernel_cached")], 0.25),
    ("gauss3_eval_approx at least 85 % of the streaming read+write bandwidth (10^7, core)",
     ("gaussian", "BM_Approx_kernel"), [("gaussian", "BM_stream_bandwidth")], 1 / 0.85),
    *[(f"pair_blocks3 at least 85 % of {t} BLAS speed (M = {m}, N = {n}, core vs whole formulation{what})",
       ("pair_blocks3", f"BM_pair_blocks3_fill{bench}/M:{m}/N:{n}"), [(peer, ("numpy_blas", f"{m}x{n}"))], 1 / 0.85)
      for m, n in ((2000, 500), (500, 1500))
      for t, what, bench, peer in (("single-threaded", ", one thread", "_one_thread", "py_pair_blocks3_1"),
                                   ("two-thread", ", default threads", "", "py_pair_blocks3_2"))],
    *[(f"fill_nan at least 85 % of the two-thread memcpy throughput ({c})", ("nanfill", f"BM_fillNaN<{c}>"),
       [("nanfill", f"BM_memcpy_two_threads<{c}>")], 1 / 0.85) for c in ("double", "float")],
    # Ahead of NumPy: end to end in the embedded host; ahead of Octave: both called from Octave.
    *[(f"fill_nan ahead of NumPy ({c}, end to end)", ("nanfill", f"BM_fill_nan_embedded<{c}>"),
       [("py_nanfill", ("numpy_where_isnan", f"100000000 {d}"))], 1.0)
      for c, d in (("double", "float64"), ("float", "float32"))],
    *[(f"fill_nan ahead of Octave's Y = X; Y(isnan(Y)) = v (5·10^7 {o}s, from Octave{pages})",
       (source, ("octave_fill_nan", f"50000000 {o}")), [(source, ("octave_isnan_assign", f"50000000 {o}"))], 1.0)
      for o in ("double", "single") for source, pages in (("octave", ""), ("octave_huge", ", huge pages"))],
    *[(f"pairwise_offsets ahead of NumPy ({m}x{n}, end to end)", ("offsets", f"BM_pairwise_offsets_embedded/{m}/{n}"),
       [("py_offsets", ("numpy_broadcasting", f"{m}x{n}"))], 1.0) for m, n in ((5000, 5000), (20000, 2000))],
    *[(f"pairwise_offsets ahead of Octave's implicit expansion ({m}x{n}, from Octave{pages})",
       (source, ("octave_pairwise_offsets", f"{m}x{n}")), [(source, ("octave_implicit_expansion", f"{m}x{n}"))], 1.0)
      for m, n in ((5000, 5000), (20000, 2000)) for source, pages in (("octave", ""), ("octave_huge", ", huge pages"))],
    # From Python: ahead of each peer end to end; a call on one sample within
    # 3x of NumPy's on a one-element array (the per-call cost of the binding).
    *[(f"thin_volume ahead of skeletonize_3d from Python ({v})", ("python", ("volkit.thin_volume", v)),
       [("python", ("skimage_skeletonize_3d", v))], 1.0) for v in ("ball", "tubes", "blobs")],
    *[(f"{f} ahead of {peer} from Python ({size})", ("python", (f"volkit.{f}", size)), [("python", (case, size))], 1.0)
      for f, peer, case, size in (
          ("normality_check", "scipy.stats.anderson", "scipy.stats.anderson", "1000000"),
          ("tiff_stack_dims", "tifffile page counting", "tifffile_len_pages", "100"),
          ("tiff_stack_dims", "tifffile page counting", "tifffile_len_pages", "10000"),
          ("tiff_stack_dims", "tifffile page counting", "tifffile_len_pages", "70000"),
          ("fill_nan", "np.where", "numpy_where_isnan", "10000000"),
          ("pairwise_offsets", "NumPy broadcasting", "numpy_broadcasting", "5000x5000"),
          ("gauss3_eval", "the NumPy expression", "numpy_gauss3_eval", "10000000"))],
    ("gauss3_eval of scalars from Python within 3x of np.exp of a one-element array",
     ("python", ("volkit.gauss3_eval", "1 sample")), [("python", ("numpy_exp_one_element", "1 sample"))], 3.0),
    # The other modules lose nothing by the .oct binding.
    *[(f"gauss3_eval.oct no slower than gauss3_eval.mex (10^6, from Octave{pages})",
       (source, ("octave_gauss3_eval", "1000000")), [(mex_source, ("octave_gauss3_eval", "1000000"))], 1.0)
      for source, mex_source, pages in (("octave", "octave_mex", ""), ("octave_huge", "octave_mex_huge", ", huge pages"))],
    ("batch_stacks.py at least 1.7x faster on 2 worker processes than on 1 (16 stacks)",
     ("py_dask", ("batch", "16 stacks, workers=2")), [("py_dask", ("batch", "16 stacks, workers=1"))], 1 / 1.7),
    *[(f"pairwise_offsets at least 85 % of the write bandwidth ({m}x{n}, core vs the faster of memset and "
       "streaming stores)", ("offsets", f"BM_calcDiffMatrix/{m}/{n}"),
       [("offsets", f"BM_write_memset/{m}/{n}"), ("offsets", f"BM_write_streaming/{m}/{n}")], 1 / 0.85)
      for m, n in ((5000, 5000), (20000, 2000))],
]


NOTES = [
    "gauss3_eval_approx: at 10^7 samples it streams 320 MB (three columns in, one out) and is bound by memory; "
    "the bandwidth reference reads the same three columns and writes one with non-temporal stores; the kernel "
    "writes with plain stores, which measured faster than streaming ones beside its three input streams. The "
    "16,384 samples of the *cached* rows stay in the caches.",
    "gauss3_eval: the plain `exp` loop gets its exponent arguments precomputed, so it times `exp` alone; "
    "the *fit range* rows (samples within about 6 widths) come from `gaussian_fit_bench.cpp`, the others "
    "(uniform in −4..4) from `gaussian_bench.cpp`.",
    "accum_derivs3 and pair_blocks3: NumPy and BLAS sum pairwise or blocked, with fused multiply-adds, so their "
    "results differ in the last bits; only their times compare. The peers run on their BLAS's own kernel for "
    "this processor (the *BLAS of the peers* line above): the report starts them without the kernel overrides "
    "(`OPENBLAS_CORETYPE`, `OPENBLAS_L2_SIZE`) that the test machines set. pair_blocks3's core uses the OpenMP runtime's "
    "default thread count (2 here), like the two-thread BLAS figures; the *one thread* rows compare with "
    "one-thread BLAS.",
    "normality_check: `scipy.stats.anderson` sorts the sample and estimates mean and deviation itself; its fair "
    "toolkit counterpart is *adtest, sorts a copy*.",
    "tiff_stack_dims: directory indices are 16-bit, so the probe stops counting at 65,536 directories; "
    "on the 70,000-page file libtiff and tifffile walk all 70,000.",
    "fill_nan: the core uses the OpenMP runtime's default thread count (2 here); NumPy and Octave use one thread.",
    "*From Python*: the volkit package of the build tree (`build/release/python`) and its peers timed in one "
    "process, call by call, inputs already made (Fortran-ordered where volkit reads them in place); "
    "`normality_check` sorts a copy of the sample first, as `scipy.stats.anderson` does; the *per call* rows "
    "take the least mean of 20 batches of 1,000 calls on one sample (median of the repeats).",
    "Dask: the batch rows time `run_batch` of `examples/batch_stacks.py` on a running LocalCluster (one thread "
    "per worker process), so their ratio is the speed-up of the second process; the per-task row is the "
    "scheduler's cost of one chunk of one sample, the direct call's the binding's. The chunked `fill_nan` "
    "runs on Dask's threaded scheduler, each chunk's call with its own OpenMP threads.",
    "*From Octave*: the modules as Octave finds them by default, the `.oct` function files, which create their "
    "results as Octave arrays; the `.mex` rows are the modules of `build_mex`, whose every result Octave copies "
    "into an array of its own. Octave's arrays live in 4 KiB pages whose first touch costs more than the work; "
    "the `.oct` modules take every result of 64 MiB or more from the allocator of Octave's array type themselves, "
    "advised as transparent huge pages before its first write (`host/octave/backend.cpp`), while Octave's own "
    "expressions and its copies of `.mex` results stay on 4 KiB pages. *huge pages* rows run Octave with "
    "`GLIBC_TUNABLES=glibc.malloc.hugetlb=1`, which puts all of Octave's large arrays on huge pages.",
]


SOURCE_LABELS = {
    "gaussian": "bench_gaussian", "py_gaussian": "NumPy (bench/peers/gaussian_fit.py)",
    "normality": "bench_normality", "py_normality": "NumPy and SciPy (bench/peers/normality.py)",
    "tiffstack": "bench_tiffstack", "py_tiffstack": "tifffile (bench/peers/tiffstack.py)",
    "thinning": "bench_thinning, fast driver", "thinning_reference": "bench_thinning, straightforward driver",
    "thinning_memory": "bench_thinning, peak memory of a thin_volume call",
    "py_thinning": "scikit-image (bench/peers/thinning.py)",
    "pair_blocks3": "bench_pair_blocks3", "py_pair_blocks3_1": "NumPy/BLAS, 1 thread (bench/peers/pair_blocks3.py)",
    "py_pair_blocks3_2": "NumPy/BLAS, 2 threads (bench/peers/pair_blocks3.py)",
    "offsets": "bench_offsets", "py_offsets": "NumPy (bench/peers/offsets.py)",
    "nanfill": "bench_nanfill", "py_nanfill": "NumPy (bench/peers/nanfill.py)",
    "python": "volkit from Python and its Python peers in one process (bench/peers/volkit_python.py)",
    "octave": "Octave built-ins and the .oct modules from Octave (bench/peers/offsets_nanfill.m)",
    "octave_huge": "the same with GLIBC_TUNABLES=glibc.malloc.hugetlb=1",
    "octave_mex": "the .mex modules of build_mex from Octave (bench/peers/offsets_nanfill.m)",
    "octave_mex_huge": "the same with GLIBC_TUNABLES=glibc.malloc.hugetlb=1",
    "py_dask": "volkit.dask and examples/batch_stacks.py on Dask (bench/peers/dask_layer.py)",
    "chart": "the chart of the speed targets (bench/report_chart.py)",
}
