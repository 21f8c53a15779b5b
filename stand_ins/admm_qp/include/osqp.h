/*
 * Operator-splitting (ADMM) solver for convex quadratic programs
 *
 *     minimise   1/2 x'P x + q'x
 *     subject to l <= A x <= u
 *
 * with P (n x n, symmetric positive semidefinite, upper triangle given) and
 * A (m x n) in compressed-column form. The names, types and record layouts
 * are those of the OSQP 0.6 C interface, so code written against that
 * interface compiles unchanged against this library and vice versa.
 *
 * Return values of the functions are error codes (0 = success, see
 * osqp_error_type); the outcome of a solve is the status in work->info
 * (status_val, see the OSQP_* status values below), a separate thing.
 */
#ifndef ADMM_QP_OSQP_H
#define ADMM_QP_OSQP_H

#ifdef __cplusplus
extern "C"
{
#endif

  typedef long long c_int; /* 64-bit signed integer */
  typedef double c_float;

  /* Compressed-column matrix: column j holds the entries p[j] .. p[j+1]-1 of
   * i (row indices) and x (values); nz = -1 marks compressed form. */
  typedef struct
  {
    c_int nzmax; /* number of stored entries */
    c_int m;     /* rows */
    c_int n;     /* columns */
    c_int* p;    /* n + 1 column starts */
    c_int* i;    /* row index of each entry */
    c_float* x;  /* value of each entry */
    c_int nz;    /* -1: compressed-column form */
  } csc;

/* Bounds at or beyond this magnitude count as infinite. */
#define OSQP_INFTY ((c_float)1e30)

/* Solver status values (work->info->status_val). */
#define OSQP_DUAL_INFEASIBLE_INACCURATE (4)
#define OSQP_PRIMAL_INFEASIBLE_INACCURATE (3)
#define OSQP_SOLVED_INACCURATE (2)
#define OSQP_SOLVED (1)
#define OSQP_MAX_ITER_REACHED (-2)
#define OSQP_PRIMAL_INFEASIBLE (-3)
#define OSQP_DUAL_INFEASIBLE (-4)
#define OSQP_SIGINT (-5)
#define OSQP_TIME_LIMIT_REACHED (-6)
#define OSQP_NON_CVX (-7)      /* iterates diverged or KKT factorisation failed (P not positive semidefinite) */
#define OSQP_DATA_INVALID (-8) /* an update handed over NaN/Inf values, l > u or a wrong count */
#define OSQP_UNSOLVED (-10)

  /* Error codes returned by the functions. */
  enum osqp_error_type
  {
    OSQP_DATA_VALIDATION_ERROR = 1,
    OSQP_SETTINGS_VALIDATION_ERROR,
    OSQP_LINSYS_SOLVER_LOAD_ERROR,
    OSQP_LINSYS_SOLVER_INIT_ERROR,
    OSQP_NONCVX_ERROR, /* osqp_setup: the KKT matrix is not quasi-definite (P not positive semidefinite) */
    OSQP_MEM_ALLOC_ERROR,
    OSQP_WORKSPACE_NOT_INIT_ERROR
  };

  /* Linear-system solver choice; every value selects the built-in sparse
   * LDL' factorisation (AMD ordering). Kept for interface compatibility. */
  enum linsys_solver_type
  {
    QDLDL_SOLVER,
    MKL_PARDISO_SOLVER
  };

  /* The defaults that osqp_set_default_settings fills in are listed in
   * src/default_settings.h. */

  typedef struct
  {
    c_float rho;                    /* ADMM step size (initial value) */
    c_float sigma;                  /* regularisation of the x-block */
    c_int scaling;                  /* Ruiz equilibration iterations (0 = off) */
    c_int adaptive_rho;             /* re-estimate rho during the iteration */
    c_int adaptive_rho_interval;    /* iterations between estimates (0 = the default 25) */
    c_float adaptive_rho_tolerance; /* update only if the estimate differs by more than this factor */
    c_float adaptive_rho_fraction;  /* unused: the schedule is by iteration count */
    c_int max_iter;
    c_float eps_abs;
    c_float eps_rel;
    c_float eps_prim_inf;
    c_float eps_dual_inf;
    c_float alpha; /* over-relaxation, in (0, 2) */
    enum linsys_solver_type linsys_solver;
    c_float delta;            /* unused (no polishing) */
    c_int polish;             /* polishing is not available; the flag is ignored */
    c_int polish_refine_iter; /* unused */
    c_int verbose;            /* print banner, iteration log and summary to stdout */
    c_int scaled_termination; /* judge termination on the scaled residuals */
    c_int check_termination;  /* iterations between termination checks (0 = never) */
    c_int warm_start;         /* start each solve from the previous solution */
    c_float time_limit;       /* seconds, 0 = none */
  } OSQPSettings;

  typedef struct
  {
    c_int n;    /* variables */
    c_int m;    /* constraint rows */
    csc* P;     /* n x n, upper triangle */
    csc* A;     /* m x n */
    c_float* q; /* n */
    c_float* l; /* m, may hold -OSQP_INFTY */
    c_float* u; /* m, may hold +OSQP_INFTY */
  } OSQPData;

  typedef struct
  {
    c_float* x; /* n primal values; quiet NaN when no solution exists */
    c_float* y; /* m dual values; quiet NaN when no solution exists */
  } OSQPSolution;

  typedef struct
  {
    c_int iter;           /* iterations of the last solve */
    char status[32];      /* status text */
    c_int status_val;     /* status value (OSQP_SOLVED, ...) */
    c_int status_polish;  /* always 0: polishing not performed */
    c_float obj_val;      /* 1/2 x'Px + q'x at the returned x */
    c_float pri_res;      /* ||A x - z||_inf */
    c_float dua_res;      /* ||P x + q + A'y||_inf */
    c_float setup_time;   /* seconds */
    c_float solve_time;   /* seconds */
    c_float update_time;  /* seconds spent in update calls since the last solve */
    c_float polish_time;  /* always 0 */
    c_float run_time;     /* seconds of the last solve (plus setup on the first) */
    c_int rho_updates;    /* rho changes during the last solve */
    c_float rho_estimate; /* last rho estimate */
  } OSQPInfo;

  /* Everything else of a solver instance (scaled data, factorisation,
   * iterates, buffers) lives behind this pointer. */
  typedef struct OSQPSolverState OSQPSolverState;

  typedef struct
  {
    OSQPData* data;         /* the solver's own copy of the unscaled data */
    OSQPSettings* settings; /* the solver's own copy of the settings */
    OSQPSolution* solution;
    OSQPInfo* info;
    OSQPSolverState* state;
  } OSQPWorkspace;

  /* Header over the caller's arrays (no copy); release it with plain free(). */
  csc* csc_matrix(c_int m, c_int n, c_int nzmax, c_float* x, c_int* i, c_int* p);

  void osqp_set_default_settings(OSQPSettings* settings);

  /* Validates and copies the data, scales it, analyses and factorises the KKT
   * system. Returns 0, or an error code with *workp set to NULL. */
  c_int osqp_setup(OSQPWorkspace** workp, const OSQPData* data, const OSQPSettings* settings);

  /* Runs the iteration. Returns 0 when it ran (whatever the status),
   * OSQP_WORKSPACE_NOT_INIT_ERROR without a workspace. */
  c_int osqp_solve(OSQPWorkspace* work);

  c_int osqp_cleanup(OSQPWorkspace* work);

  /* Value updates; the sparsity pattern of the setup is kept. With a NULL
   * index list all nnz values are replaced in compressed-column order;
   * otherwise entry idx[k] takes value x_new[k]. Non-finite values are not an
   * error here: the next solve ends at once with OSQP_DATA_INVALID and a
   * NaN solution, until finite values are handed over. */
  c_int osqp_update_lin_cost(OSQPWorkspace* work, const c_float* q_new);
  c_int osqp_update_bounds(OSQPWorkspace* work, const c_float* l_new, const c_float* u_new);
  c_int osqp_update_lower_bound(OSQPWorkspace* work, const c_float* l_new);
  c_int osqp_update_upper_bound(OSQPWorkspace* work, const c_float* u_new);
  c_int osqp_update_P(OSQPWorkspace* work, const c_float* Px_new, const c_int* Px_new_idx, c_int P_new_n);
  c_int osqp_update_A(OSQPWorkspace* work, const c_float* Ax_new, const c_int* Ax_new_idx, c_int A_new_n);
  c_int osqp_update_P_A(OSQPWorkspace* work, const c_float* Px_new, const c_int* Px_new_idx, c_int P_new_n,
                        const c_float* Ax_new, const c_int* Ax_new_idx, c_int A_new_n);

  /* Start the next solve from the given primal / dual point. */
  c_int osqp_warm_start(OSQPWorkspace* work, const c_float* x, const c_float* y);
  c_int osqp_warm_start_x(OSQPWorkspace* work, const c_float* x);
  c_int osqp_warm_start_y(OSQPWorkspace* work, const c_float* y);

  /* Setting changes between solves. */
  c_int osqp_update_rho(OSQPWorkspace* work, c_float rho_new);
  c_int osqp_update_max_iter(OSQPWorkspace* work, c_int max_iter_new);
  c_int osqp_update_eps_abs(OSQPWorkspace* work, c_float eps_abs_new);
  c_int osqp_update_eps_rel(OSQPWorkspace* work, c_float eps_rel_new);
  c_int osqp_update_verbose(OSQPWorkspace* work, c_int verbose_new);
  c_int osqp_update_warm_start(OSQPWorkspace* work, c_int warm_start_new);
  c_int osqp_update_check_termination(OSQPWorkspace* work, c_int check_termination_new);

#ifdef __cplusplus
}
#endif

#endif /* ADMM_QP_OSQP_H */
