/* A preload for measurements only: the process sees a CPU without AVX-512 and
 * AVX10, so any program that picks its routines by CPUID (ours, node add-ons)
 * takes its AVX2 path on an AVX-512 machine.
 *
 *   LD_PRELOAD=build/bench/libzelvarin_ohne_avx512.so PROGRAM ...
 *
 * It turns on CPUID faulting (arch_prctl ARCH_SET_CPUID, Linux 4.12 and the
 * CPU flag cpuid_fault) and answers each faulting CPUID from a SIGSEGV
 * handler with the AVX-512 bits cleared. The setting is inherited by threads
 * and forks and ends at exec. A program that installs its own SIGSEGV handler
 * must not (node: --disable-wasm-trap-handler). Without CPUID faulting the
 * preload says so on stderr and changes nothing. */
#define _GNU_SOURCE
#include <asm/prctl.h>
#include <cpuid.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

static long cpuidErlaubt(int ja) { return syscall(SYS_arch_prctl, ARCH_SET_CPUID, ja); }

static void ohneAvx512(unsigned blatt, unsigned unter, unsigned r[4]) {
  if (blatt == 7 && unter == 0) {
    /* EBX: F, DQ, IFMA, PF, ER, CD, BW, VL; ECX: VBMI, VBMI2, VNNI, BITALG,
     * VPOPCNTDQ; EDX: 4VNNIW, 4FMAPS, VP2INTERSECT, FP16. */
    r[1] &= ~((1u << 16) | (1u << 17) | (1u << 21) | (1u << 26) | (1u << 27) | (1u << 28) | (1u << 30) |
              (1u << 31));
    r[2] &= ~((1u << 1) | (1u << 6) | (1u << 11) | (1u << 12) | (1u << 14));
    r[3] &= ~((1u << 2) | (1u << 3) | (1u << 8) | (1u << 23));
  } else if (blatt == 7 && unter == 1) {
    r[0] &= ~(1u << 5);  /* BF16 */
    r[3] &= ~(1u << 19); /* AVX10 */
  } else if (blatt == 0xd && unter == 0) {
    r[0] &= ~0xe0u; /* opmask and ZMM state */
  } else if (blatt == 0x24) {
    r[0] = r[1] = r[2] = r[3] = 0;
  }
}

static void beiFehler(int sig, siginfo_t* info, void* kontext) {
  (void)info;
  ucontext_t* uc = (ucontext_t*)kontext;
  greg_t* g = uc->uc_mcontext.gregs;
  const uint8_t* ip = (const uint8_t*)g[REG_RIP];
  if (ip[0] != 0x0f || ip[1] != 0xa2) {
    /* A real fault: die of it as without the preload. */
    signal(sig, SIG_DFL);
    return;
  }
  const unsigned blatt = (unsigned)g[REG_RAX], unter = (unsigned)g[REG_RCX];
  unsigned r[4];
  cpuidErlaubt(1);
  __cpuid_count(blatt, unter, r[0], r[1], r[2], r[3]);
  cpuidErlaubt(0);
  ohneAvx512(blatt, unter, r);
  g[REG_RAX] = r[0];
  g[REG_RBX] = r[1];
  g[REG_RCX] = r[2];
  g[REG_RDX] = r[3];
  g[REG_RIP] += 2;
}

/* Before the constructors that read CPUID (libgcc's CPU model among them). */
__attribute__((constructor(101))) static void einrichten(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = beiFehler;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGSEGV, &sa, NULL);
  if (cpuidErlaubt(0) != 0) fprintf(stderr, "ohne_avx512: no CPUID faulting here, AVX-512 stays visible\n");
}
