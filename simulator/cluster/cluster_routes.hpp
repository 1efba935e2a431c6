/*
 * Declares one registration function for each group of HTTP routes and gathers them behind a
 * single call that hands the same router and context to each.
 */
#pragma once
// Registration of the cluster's HTTP routes, one function per group.

#include "simulator/cluster/route_support.hpp"

namespace tarvel::sim::cluster {

void register_task_routes(ApiRouter& router, const RouteContext& context);
void register_artifact_routes(ApiRouter& router, const RouteContext& context);
void register_node_routes(ApiRouter& router, const RouteContext& context);
void register_pool_routes(ApiRouter& router, const RouteContext& context);
void register_scaling_routes(ApiRouter& router, const RouteContext& context);
void register_vm_fleet_routes(ApiRouter& router, const RouteContext& context);
void register_vm_ops_routes(ApiRouter& router, const RouteContext& context);

// ClusterService::register_routes goes through this function alone, so a new group's routes reach
// that router only once its call is added here.
inline void register_cluster_routes(ApiRouter& router, const RouteContext& context) {
  register_task_routes(router, context);
  register_artifact_routes(router, context);
  register_node_routes(router, context);
  register_pool_routes(router, context);
  register_scaling_routes(router, context);
  register_vm_fleet_routes(router, context);
  register_vm_ops_routes(router, context);
}

}  // namespace tarvel::sim::cluster
